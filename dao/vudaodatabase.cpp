// The connection component (see vudaodatabase.h).
#include "dao/vudaodatabase.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "dao/dblogin.h"
#include "dao/vudaotable.h"
#include "platform/jet/engine.h"
#include "platform/jet/odbcsource.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/failurekind.h"
#include "platform/rtl/ignorefailure.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/workfiles.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/typinfo.h"

namespace dao {

using rtl::IgnoreFailure;

namespace {

// Ends a line in failure messages that put a path or a second clause on its own line, such as
// "Cannot find Database:" followed by the file name.
const QString kCrLf = QStringLiteral("\r\n");

// Only a program with windows can ask; a headless one counts a prompt as
// cancelled unless a function was installed.
bool HasWindows() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

// The prompt function lives in a function-local static, so it exists before any component does and
// SetLoginPromptFunction works at any time. The default asks through ShowDbLogin only when the
// program has windows; otherwise it returns false, which Connect handles as a cancelled login.
TLoginPromptFunction &PromptHook() {
  static TLoginPromptFunction prompt = [](const QString &db, QString &u, QString &p, QString &d, bool prefill) {
    return HasWindows() && ShowDbLogin(db, u, p, d, prefill);
  };
  return prompt;
}

// The default message function shows the text only in a program with windows; a headless program
// drops it without a word.
TLoginMessageFunction &MessageHook() {
  static TLoginMessageFunction show = [](const QString &text) {
    if (HasWindows()) vcl::ShowMessage(text);
  };
  return show;
}

// Every failure of this component leaves as an rtl::EDatabaseError; [[noreturn]] lets a branch end
// with Fail and nothing after it.
[[noreturn]] void Fail(const QString &text) { throw rtl::EDatabaseError(text); }

// Builds the prefix the messages name their method by, e.g. Method("F_Set_Active") gives
// "TVuDaoDatabase.F_Set_Active".
QString Method(const char *name) { return QStringLiteral("TVuDaoDatabase.") + QLatin1String(name); }

}  // namespace

// std::exchange hands back the function in place before, so a caller can put it back later. An
// empty function makes Connect count the prompt as cancelled, because it tests PromptHook() before
// calling it.
TLoginPromptFunction SetLoginPromptFunction(TLoginPromptFunction prompt) {
  return std::exchange(PromptHook(), std::move(prompt));
}
// An empty message function means Connect shows no messages at all, since each call is guarded by
// testing MessageHook() first.
TLoginMessageFunction SetLoginMessageFunction(TLoginMessageFunction show) {
  return std::exchange(MessageHook(), std::move(show));
}

// Properties with a nullptr setter are read-only reports and are marked Stored(false), so they are
// computed, never written out with the component.
ORBISCA_PUBLISHED(TVuDaoDatabase, TComponent) {
  p.Property("ComponentVersion", &TVuDaoDatabase::ComponentVersion, &TVuDaoDatabase::SetComponentVersion);
  p.Property("Exclusive", &TVuDaoDatabase::Exclusive, &TVuDaoDatabase::SetExclusive);
  p.Property("DatabaseLanguage", &TVuDaoDatabase::DatabaseLanguage, nullptr).Stored(false);
  p.Property("DatabaseType", &TVuDaoDatabase::DatabaseType, &TVuDaoDatabase::SetDatabaseType);
  p.Property("Database", &TVuDaoDatabase::Database, &TVuDaoDatabase::SetDatabase);
  p.Property("DatabaseParameters", &TVuDaoDatabase::DatabaseParameters, &TVuDaoDatabase::SetDatabaseParameters);
  p.Property("DatabaseVersionInfo", &TVuDaoDatabase::DatabaseVersionInfo, nullptr).Stored(false);
  p.Property("ReadOnly", &TVuDaoDatabase::ReadOnly, &TVuDaoDatabase::SetReadOnly);
  p.Property("LoginPrompt", &TVuDaoDatabase::LoginPrompt, &TVuDaoDatabase::SetLoginPrompt);
  p.Property("UserName", &TVuDaoDatabase::UserName, &TVuDaoDatabase::SetUserName);
  p.Property("UseODBCDialog", &TVuDaoDatabase::UseODBCDialog, &TVuDaoDatabase::SetUseODBCDialog);
  p.Property("Password", &TVuDaoDatabase::Password, &TVuDaoDatabase::SetPassword);
  p.Property("DatabasePassword", &TVuDaoDatabase::DatabasePassword, &TVuDaoDatabase::SetDatabasePassword);
  p.Property("SystemDatabase", &TVuDaoDatabase::SystemDatabase, &TVuDaoDatabase::SetSystemDatabase);
  p.Property("SaveUserName", &TVuDaoDatabase::SaveUserName, &TVuDaoDatabase::SetSaveUserName);
  p.Property("ShowSystemObjects", &TVuDaoDatabase::ShowSystemObjects, &TVuDaoDatabase::SetShowSystemObjects);
  p.Property("SmartOpen", &TVuDaoDatabase::SmartOpen, &TVuDaoDatabase::SetSmartOpen);
  p.Property("EngineType", &TVuDaoDatabase::EngineType, &TVuDaoDatabase::SetEngineType);
  p.Property("PrivateEngine", &TVuDaoDatabase::PrivateEngine, &TVuDaoDatabase::SetPrivateEngine);
  p.Property("TrackTransactions", &TVuDaoDatabase::TrackTransactions, &TVuDaoDatabase::SetTrackTransactions);
  p.Property("UsesDynaDao", &TVuDaoDatabase::UsesDynaDao, nullptr).Stored(false);
  p.Property("Version", &TVuDaoDatabase::Version, &TVuDaoDatabase::SetVersion);
  p.Property("VersionDetails", &TVuDaoDatabase::VersionDetails, nullptr).Stored(false);
  p.Property("VersionInfo", &TVuDaoDatabase::VersionInfo, nullptr).Stored(false);
  p.Property("Workspace", &TVuDaoDatabase::Workspace, &TVuDaoDatabase::SetWorkspace);
  p.Property("DefaultCursorDriver", &TVuDaoDatabase::DefaultCursorDriver, &TVuDaoDatabase::SetDefaultCursorDriver);
  p.Property("QueryTimeout", &TVuDaoDatabase::QueryTimeout, &TVuDaoDatabase::SetQueryTimeout);
  p.Property("MdbVersionAutoDetect", &TVuDaoDatabase::MdbVersionAutoDetect, &TVuDaoDatabase::SetMdbVersionAutoDetect);
  p.Event("OnLogin", &TVuDaoDatabase::OnLogin);
  p.Event("OnBeforeConnect", &TVuDaoDatabase::OnBeforeConnect);
  p.Event("OnAfterConnect", &TVuDaoDatabase::OnAfterConnect);
  p.Event("OnBeforeDisconnect", &TVuDaoDatabase::OnBeforeDisconnect);
  p.Event("OnAfterDisconnect", &TVuDaoDatabase::OnAfterDisconnect);
  p.Property("Connected", &TVuDaoDatabase::Connected, &TVuDaoDatabase::SetConnected);
}

// The constructor builds a working engine at once, so file services and transactions can run
// before any connection.
TVuDaoDatabase::TVuDaoDatabase(vcl::TComponent *owner) : vcl::TComponent(owner) {
  // The engine stand-in serves one version, the one the program's files are
  // written for; asking for the older one falls back to it.
  engine_versions_ = {QStringLiteral("3.6")};
  // version_ has to be set before CreateEngine and RegisteredSystemDatabase, because both read it:
  // the latter picks its registry key from it.
  version_ = engine_versions_.first();
  CreateEngine(version_);
  system_database_ = RegisteredSystemDatabase();
  // Only a workgroup file the registry names is handed to the engine; an empty result leaves the
  // engine's own setting.
  if (!system_database_.isEmpty()) engine_->SetSystemDB(system_database_);
  engine_->SetDefaultUser(QStringLiteral("Admin"));
  engine_->SetDefaultPassword(QString());
  engine_->SetDefaultType(engine_type_);
  // The mode text comes from the third character of the engine's version string: "3.5…" has '5'
  // there and reads as Access'97 mode; "3.6" has '6' and reads as Access'2000 mode.
  version_details_ = engine_->Version();
  version_info_ = version_details_.size() > 2 && version_details_[2] == QLatin1Char('5')
                      ? QStringLiteral("(In Access'97 mode)")
                      : QStringLiteral("(In Access'2000 mode)");
  // Both lists are filled once here; only FillDatabaseTypes runs again, when the Version changes.
  FillDatabaseTypes();
  FillOdbcLists();
}

// A destructor cannot usefully throw, so disconnecting and closing the workspace swallow their
// failures, each on its own so the second still runs after the first fails.
TVuDaoDatabase::~TVuDaoDatabase() {
  IgnoreFailure("a component being freed has no one to tell", [&] {
    if (connected_) Disconnect();
  });
  IgnoreFailure("a component being freed has no one to tell", [&] {
    if (workspace_) workspace_->Close();
  });
  // Every registered table is told with DatabaseGone before the list is cleared.
  for (const Registration &r : tables_) r.table->DatabaseGone(this);
  tables_.clear();
  // Released in the reverse of the order they were made: the opened database, then the workspace
  // it came from, then the engine.
  database_object_.reset();
  workspace_.reset();
  engine_.reset();
}

// ---------------------------------------------------------------------------
// Property setters.

void TVuDaoDatabase::CheckNotConnected(const char *setter, const QString &what) const {
  // Every guarded setter fails the same way, e.g. "TVuDaoDatabase.F_Set_Exclusive: Cannot change
  // Exclusive mode while Database is connected!"; the name in the message is the string passed in,
  // not the C++ name.
  if (connected_) Fail(Method(setter) + QStringLiteral(": ") + what);
}

void TVuDaoDatabase::F_Set_Database(const QString &value) {
  CheckNotConnected("F_Set_Database", QStringLiteral("Cannot set Database while Database is connected!"));
  database_ = value;
}

void TVuDaoDatabase::SetDatabaseParameters(const QString &v) {
  CheckNotConnected("F_Set_DatabaseParameters",
                    QStringLiteral("Cannot set DatabaseParameters while Database is connected!"));
  database_parameters_ = v;
}

void TVuDaoDatabase::SetDatabaseType(const QString &v) {
  CheckNotConnected("F_Set_DatabaseType", QStringLiteral("Cannot set Database Type while Database is connected!"));
  database_type_ = v;
}

void TVuDaoDatabase::SetExclusive(bool v) {
  CheckNotConnected("F_Set_Exclusive", QStringLiteral("Cannot change Exclusive mode while Database is connected!"));
  exclusive_ = v;
}

void TVuDaoDatabase::SetReadOnly(bool v) {
  CheckNotConnected("F_Set_ReadOnly", QStringLiteral("Cannot change mode while Database is connected!"));
  read_only_ = v;
  // Only turning ReadOnly on reaches the registered tables; turning it off leaves each table's own
  // setting as it was.
  if (v)
    for (const Registration &r : tables_) r.table->SetReadOnly(true);
}

void TVuDaoDatabase::SetLoginPrompt(bool v) {
  CheckNotConnected("F_Set_LoginPrompt", QStringLiteral("Cannot change LoginPrompt while Database is connected!"));
  login_prompt_ = v;
}

void TVuDaoDatabase::SetDatabasePassword(const QString &v) {
  CheckNotConnected("F_Set_DatabasePassword",
                    QStringLiteral("Cannot change Database Password while Database is connected!"));
  database_password_ = v;
}

void TVuDaoDatabase::SetTrackTransactions(bool v) {
  // Fails without going through CheckNotConnected, so this message carries no method name.
  if (connected_) Fail(QStringLiteral("Cannot set TrackTransactions property when Database is connected!"));
  track_transactions_ = v;
}

// While the component is being loaded nothing restarts; Loaded starts the engine once at the end.
// Otherwise the engine restarts with the new setting; if that fails, restore puts the old value
// back, the engine restarts with it, and the first failure is rethrown, so the property and the
// engine stay as they were.
void TVuDaoDatabase::RestartEngineAfter(const std::function<void()> &restore) {
  if (IsLoading()) return;
  try {
    StartEngine();
  } catch (...) {
    restore();
    IgnoreFailure("the first failure is the one raised", [&] { StartEngine(); });
    throw;
  }
}

void TVuDaoDatabase::SetSystemDatabase(const QString &v) {
  CheckNotConnected("F_Set_SystemDatabase", QStringLiteral("Cannot set SystemDatabase while Database is connected!"));
  // The restore lambda captures old by reference; that is sound because RestartEngineAfter calls
  // it before this setter returns.
  const QString old = system_database_;
  // Empty means the workgroup file the configuration registers for the engine.
  system_database_ = v.isEmpty() ? RegisteredSystemDatabase() : v;
  RestartEngineAfter([&] { system_database_ = old; });
}

void TVuDaoDatabase::SetVersion(const QString &v) {
  CheckNotConnected("F_Set_DaoVersion", QStringLiteral("Cannot set Dao Version while Database is connected!"));
  const QString old = version_;
  // Only three characters are kept, e.g. "3.60" becomes "3.6". FillDatabaseTypes runs before the
  // restart because it reads version_ to choose its registry key.
  version_ = v.left(3);
  FillDatabaseTypes();
  RestartEngineAfter([&] { version_ = old; });
  // During loading the restart is skipped, so the details then come from the engine already
  // running.
  if (engine_) version_details_ = engine_->Version();
}

void TVuDaoDatabase::SetWorkspace(const QString &v) {
  CheckNotConnected("F_Set_Workspace", QStringLiteral("Cannot set Workspace while Database is connected!"));
  const QString old = workspace_name_;
  // StartEngine writes back the name the created workspace reports, so the stored name may differ
  // from the one given.
  workspace_name_ = v;
  RestartEngineAfter([&] { workspace_name_ = old; });
}

void TVuDaoDatabase::SetEngineType(int v) {
  CheckNotConnected("F_Set_EngineType", QStringLiteral("Cannot set EngineType Type while Database is connected!"));
  const int old = engine_type_;
  engine_type_ = v;
  RestartEngineAfter([&] { engine_type_ = old; });
}

void TVuDaoDatabase::SetPrivateEngine(bool v) {
  CheckNotConnected("F_Set_EngineType", QStringLiteral("Cannot set PrivateEngine Type while Database is connected!"));
  const bool old = private_engine_;
  private_engine_ = v;
  RestartEngineAfter([&] { private_engine_ = old; });
}

void TVuDaoDatabase::SetUserName(const QString &v) {
  CheckNotConnected("F_Set_UserName", QStringLiteral("Cannot change User Name while Database is connected!"));
  user_name_ = v;
  // Unlike the settings above, a failed restart here is swallowed and the new user name is kept;
  // the next Connect starts the engine again with it.
  if (!IsLoading()) IgnoreFailure("the engine starts again on connecting, and says so then", [&] { StartEngine(); });
}

void TVuDaoDatabase::SetPassword(const QString &v) {
  CheckNotConnected("F_Set_Password", QStringLiteral("Cannot change Password while Database is connected!"));
  password_ = v;
  if (!IsLoading()) IgnoreFailure("the engine starts again on connecting, and says so then", [&] { StartEngine(); });
}

void TVuDaoDatabase::SetShowSystemObjects(bool v) {
  // Not guarded by the connection: while connected, the name lists are rebuilt at once so system
  // tables appear or vanish.
  show_system_objects_ = v;
  if (connected_) RefreshDefinitions();
}

void TVuDaoDatabase::Loaded() {
  vcl::TComponent::Loaded();
  // Runs after every streamed property has been set, so the engine starts once with all of them
  // instead of once per setter; a connected component already has its engine.
  if (!connected_) IgnoreFailure("the engine starts again on connecting, and says so then", [&] { StartEngine(); });
}

// ---------------------------------------------------------------------------
// Engine.

void TVuDaoDatabase::CreateEngine(const QString &version) {
  // Accepts a version in the list, or "3.5" when "3.6" is listed. With the list {"3.6"}, asking
  // for "3.5" yields 3.6 and asking for "4.0" fails.
  if (!engine_versions_.contains(version) &&
      !(version == QLatin1String("3.5") && engine_versions_.contains(QStringLiteral("3.6"))))
    Fail(QStringLiteral("You does not have Microsoft DAO installed ot it is an OLD Version!"));
  engine_ = std::make_unique<jet::DBEngine>();
  // version_ is rewritten to the version actually served, which is why callers read it back after
  // a restart.
  version_ = engine_versions_.contains(version) ? version : QStringLiteral("3.6");
  uses_dyna_dao_ = true;
}

// A version of "3.5" reads the 3.5 key; every other version reads the 4.0 key, e.g. "3.6" looks
// under JET\4.0\Engines.
QString TVuDaoDatabase::RegisteredSystemDatabase() const {
  rtl::TRegistry registry(rtl::KEY_READ);
  registry.SetRootKey(rtl::HKEY_LOCAL_MACHINE);
  const QString key = QStringLiteral("SOFTWARE\\Microsoft\\JET\\%1\\Engines")
                          .arg(version_ == QLatin1String("3.5") ? QStringLiteral("3.5") : QStringLiteral("4.0"));
  QString value;
  IgnoreFailure("a missing or unreadable value registers no workgroup file", [&] {
    if (registry.OpenKeyReadOnly(key) && registry.ValueExists(QStringLiteral("SystemDB")))
      value = registry.ReadString(QStringLiteral("SystemDB"));
  });
  // Empty when the key cannot be opened, has no SystemDB value, or reading throws.
  return value;
}

void TVuDaoDatabase::FillDatabaseTypes() {
  // "Access" and "ODBC", then the installable formats the configuration
  // lists for this engine version (the engine's own when it lists none).
  database_types_ = {QStringLiteral("Access"), QStringLiteral("ODBC")};
  rtl::TRegistry registry(rtl::KEY_READ);
  registry.SetRootKey(rtl::HKEY_LOCAL_MACHINE);
  const QString key = QStringLiteral("SOFTWARE\\Microsoft\\JET\\%1\\ISAM Formats")
                          .arg(version_ == QLatin1String("3.5") ? QStringLiteral("3.5") : QStringLiteral("4.0"));
  rtl::TStringList formats;
  // A key that cannot be opened leaves formats empty, so the engine's own installable formats are
  // used instead.
  if (registry.OpenKeyReadOnly(key)) registry.GetKeyNames(&formats);
  QStringList names;
  for (int i = 0; i < formats.Count(); ++i) names << formats[i];
  if (names.isEmpty()) names = jet::InstallableFormats();
  // Names are compared without case, so a registry entry such as "odbc" adds no second ODBC entry.
  for (const QString &n : names)
    if (!database_types_.contains(n, Qt::CaseInsensitive)) database_types_ << n;
}

void TVuDaoDatabase::FillOdbcLists() {
  odbc_drivers_ = jet::OdbcDrivers();
  system_dsns_ = jet::OdbcDataSources(false);
  user_dsns_ = jet::OdbcDataSources(true);
  // User sources first, then system ones; sources that name no file are left out.
  source_files_.clear();
  for (const QStringList *sources : {&user_dsns_, &system_dsns_})
    for (const QString &s : *sources) {
      const QString file = jet::OdbcDataSourceFile(s);
      // Entries take the form "source=file", user sources before system ones.
      if (!file.isEmpty()) source_files_ << s + QLatin1Char('=') + file;
    }
}

void TVuDaoDatabase::StartEngine() {
  // The old workspace goes before the old engine; if CreateEngine then throws, engine_ and
  // workspace_ both stay empty, which is why other methods test them before use.
  if (workspace_) IgnoreFailure("the old workspace goes whatever its closing says", [&] { workspace_->Close(); });
  workspace_.reset();
  engine_.reset();
  CreateEngine(version_);
  engine_->SetSystemDB(system_database_);
  version_details_ = engine_->Version();
  version_info_ = version_details_.size() > 2 && version_details_[2] == QLatin1Char('5')
                      ? QStringLiteral("(In Access'97 mode)")
                      : QStringLiteral("(In Access'2000 mode)");
  // Unlike the constructor's "Admin", the defaults here are the component's current credentials,
  // so a restart after a login carries them.
  engine_->SetDefaultUser(user_name_);
  engine_->SetDefaultPassword(password_);
  engine_->SetDefaultType(engine_type_);
  // The workspace is created with the same credentials and engine type, then appended to the
  // engine's collection.
  workspace_ = engine_->CreateWorkspace(workspace_name_, user_name_, password_, engine_type_);
  engine_->AppendWorkspace(workspace_);
  // A cursor driver applies only to ODBC direct workspaces.
  if (engine_type_ == jet::dbUseODBC) workspace_->SetDefaultCursorDriver(default_cursor_driver_);
  workspace_name_ = workspace_->Name();
}

// Does nothing without an engine; otherwise frees locks and then refreshes the cache. Connect
// calls it once the connection is made.
void TVuDaoDatabase::Idle() {
  if (!engine_) return;
  engine_->Idle(jet::dbFreeLocks);
  engine_->Idle(jet::dbRefreshCache);
}

// Reads only the first 160 bytes; a file that cannot be opened or is shorter leaves version_
// untouched.
void TVuDaoDatabase::DetectMdbVersion() {
  QFile f(database_);
  if (!f.open(QIODevice::ReadOnly)) return;
  const QByteArray head = f.read(160);
  if (head.size() < 160) return;
  if (engine_versions_.contains(QStringLiteral("3.5"))) version_ = QStringLiteral("3.5");
  // Moves a "3.5" choice to "3.6" when bytes 156 and 157 hold '4' and '.'; any other content
  // leaves the version as set.
  if (head[156] == '4' && head[157] == '.' && version_ == QLatin1String("3.5")) version_ = QStringLiteral("3.6");
}

// ---------------------------------------------------------------------------
// Connect and disconnect.

void TVuDaoDatabase::F_Set_Active(bool value) {
  // Asking for the state already held does nothing, so setting Active twice never reopens the
  // database.
  if (value == connected_) return;
  if (value)
    Connect();
  else
    Disconnect();
}

// For Access the PWD is the database password. For ODBC, e.g. Database "Sales", user "u", password
// "p", no parameters: "ODBC;UID=u;PWD=p;DSN=Sales;". A Database that already starts with "odbc;",
// in any case, is passed whole with the parameters after it. Other types carry UID and PWD only
// when both are set.
QString TVuDaoDatabase::ConnectStringFor(const QString &type) const {
  if (type.compare(QLatin1String("Access"), Qt::CaseInsensitive) == 0)
    return QStringLiteral(";UID=%1;PWD=%2;%3").arg(user_name_, database_password_, database_parameters_);
  if (type.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0) {
    if (database_.toLower().startsWith(QLatin1String("odbc;")))
      return QStringLiteral("%1;%2").arg(database_, database_parameters_);
    return QStringLiteral("%1;UID=%2;PWD=%3;DSN=%4;%5")
        .arg(database_type_, user_name_, password_, database_, database_parameters_);
  }
  if (!password_.isEmpty() && !user_name_.isEmpty())
    return QStringLiteral("%1;UID=%2;PWD=%3;%4").arg(database_type_, user_name_, password_, database_parameters_);
  return QStringLiteral("%1;%2").arg(database_type_, database_parameters_);
}

void TVuDaoDatabase::Connect() {
  // Both checks come before OnBeforeConnect, so a missing Database or type raises no events.
  if (database_.isEmpty()) Fail(Method("F_Set_Active") + QStringLiteral(": Database property is not defined!"));
  if (database_type_.isEmpty())
    Fail(Method("F_Set_Active") + QStringLiteral(": DatabaseType property is not defined!"));
  if (OnBeforeConnect) OnBeforeConnect(this);

  // Credentials, then the engine with them.
  for (;;) {
    bool cancelled = false;
    QString user = user_name_, pwd = password_, dbpwd = database_password_;
    // Only names present in the list override, so a handler that deletes a line keeps the current
    // value for it.
    auto from_params = [&](rtl::TStrings &params) {
      if (params.IndexOfName(QStringLiteral("USER NAME")) >= 0) user = params.Values(QStringLiteral("USER NAME"));
      if (params.IndexOfName(QStringLiteral("PASSWORD")) >= 0) pwd = params.Values(QStringLiteral("PASSWORD"));
      if (params.IndexOfName(QStringLiteral("DBPASSWORD")) >= 0) dbpwd = params.Values(QStringLiteral("DBPASSWORD"));
    };
    // An OnLogin handler takes precedence over the prompt and over LoginParams; it receives the
    // current values as name=value lines and may change them.
    if (OnLogin) {
      rtl::TStringList params;
      params.Add(QStringLiteral("USER NAME=") + user);
      params.Add(QStringLiteral("PASSWORD=") + pwd);
      params.Add(QStringLiteral("DBPASSWORD=") + dbpwd);
      OnLogin(this, &params);
      from_params(params);
    } else if (login_prompt_ && login_params_.Count() == 0) {
      QString u = save_user_name_ ? user : QString();
      QString p, d;
      const bool ok = PromptHook() && PromptHook()(database_, u, p, d, save_user_name_);
      if (ok) {
        user = u;
        pwd = p;
        dbpwd = d;
      } else {
        if (MessageHook())
          MessageHook()(QStringLiteral("If You not enter Username and Password You may not gain access to your data!"));
        // A cancelled prompt clears all three credentials, and these are stored below, so the
        // component keeps no password after a cancel.
        user.clear();
        pwd.clear();
        dbpwd.clear();
        cancelled = true;
      }
    } else {
      from_params(login_params_);
    }
    // Stored before the engine starts because StartEngine reads user_name_ and password_ from the
    // fields.
    user_name_ = user;
    password_ = pwd;
    database_password_ = dbpwd;
    try {
      // Detection must precede StartEngine, which builds the engine from version_.
      if (mdb_version_auto_detect_ && database_type_.compare(QLatin1String("Access"), Qt::CaseInsensitive) == 0)
        DetectMdbVersion();
      StartEngine();
    } catch (const rtl::Exception &e) {
      // Only rtl::Exception is caught; anything else passes through. Without a prompt the failure
      // propagates; after a cancel the method returns quietly; otherwise the message is shown and
      // the prompt comes again.
      if (!login_prompt_) throw;
      if (cancelled) return;
      if (MessageHook()) MessageHook()(e.Message());
      continue;
    }
    // A cancelled login that still started the engine returns without opening a database:
    // connected_ stays false and OnAfterConnect does not fire.
    if (cancelled) return;
    break;
  }

  if (database_type_.compare(QLatin1String("Access"), Qt::CaseInsensitive) == 0) {
    // A missing file is looked for under its bare name in the working folder at design time, or
    // beside the program at run time, e.g. "old/data.mdb" becomes "<program folder>/data.mdb" when
    // that exists.
    if (smart_open_ && !QFileInfo::exists(database_)) {
      const QString folder = IsDesigning() ? QDir::currentPath() : QCoreApplication::applicationDirPath();
      const QString candidate = QDir(folder).filePath(QFileInfo(database_).fileName());
      if (QFileInfo::exists(candidate)) database_ = candidate;
    }
    if (!QFileInfo::exists(database_)) Fail(QStringLiteral("Cannot find Database:") + kCrLf + database_);
    if (engine_type_ != jet::dbUseJet)
      Fail(Method("F_Set_Active") + QStringLiteral(": ODBC direct workspaces") + kCrLf +
           QStringLiteral("are NOT supported for MS Access Databases!"));
    database_object_ = workspace_->OpenDatabase(database_, exclusive_, read_only_, ConnectStringFor(database_type_));
  } else if (database_type_.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0) {
    // An ODBC database opens as a connection in an ODBC direct workspace and through OpenDatabase
    // in a Jet one.
    if (engine_type_ == jet::dbUseODBC)
      database_object_ = workspace_->OpenConnection(database_, 1, read_only_, ConnectStringFor(database_type_));
    else
      database_object_ = workspace_->OpenDatabase(database_, true, read_only_, ConnectStringFor(database_type_));
  } else {
    if (engine_type_ != jet::dbUseJet)
      Fail(Method("F_Set_Active") + QStringLiteral(": ODBC direct workspaces NOT supported!"));
    database_object_ = workspace_->OpenDatabase(database_, exclusive_, read_only_, ConnectStringFor(database_type_));
  }

  // The timeout is sent to the database only when it differs from 60.
  if (query_timeout_ != 60) database_object_->SetQueryTimeout(query_timeout_);
  // An ODBC connection leaves database_version_info_ holding whatever it held before.
  if (database_type_.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) != 0)
    database_version_info_ = database_object_->Version();
  // Runs before connected_ is set; it needs only database_object_.
  RefreshDefinitions();
  // If reading the order fails it stays -1, which LanguageName maps to "Undefined or unknown";
  // only a code missing from the table keeps the name held before.
  int order = -1;
  IgnoreFailure("an unknown collating order keeps the language named before",
                [&] { order = database_object_->CollatingOrder(); });
  database_language_ = LanguageName(order, database_language_);
  // Set only after every step has succeeded, so a failure anywhere above leaves the component
  // reporting itself disconnected.
  connected_ = true;
  Idle();
  if (OnAfterConnect) OnAfterConnect(this);
}

void TVuDaoDatabase::Disconnect() {
  if (OnBeforeDisconnect) OnBeforeDisconnect(this);
  table_names_.clear();
  query_def_names_.clear();
  // Each table closes without unregistering: the list is dropped whole.
  const std::vector<Registration> tables = tables_;
  for (const Registration &r : tables)
    IgnoreFailure("the connection goes whatever a table's closing says", [&] { r.table->CloseFromDatabase(); });
  tables_.clear();
  if (database_object_)
    IgnoreFailure("the connection goes whatever the database's closing says", [&] { database_object_->Close(); });
  database_object_.reset();
  // Tracked transactions are dropped with the connection, and connected_ goes false even when the
  // closes failed.
  transactions_.clear();
  connected_ = false;
  if (OnAfterDisconnect) OnAfterDisconnect(this);
}

void TVuDaoDatabase::RefreshDefinitions() {
  // Both lists start empty; a failure partway through a listing keeps the names added before it.
  table_names_.clear();
  query_def_names_.clear();
  if (!database_object_) return;
  IgnoreFailure("the definitions as last read serve", [&] { database_object_->Refresh(); });
  // Tables are listed only in Jet workspaces; an ODBC direct workspace lists only queries.
  if (engine_type_ == jet::dbUseJet) {
    IgnoreFailure("a catalogue that cannot be listed lists no tables", [&] {
      for (const auto &t : database_object_->TableDefs()) {
        // System tables are skipped unless ShowSystemObjects is set, which is why its setter
        // refreshes these lists.
        if (!show_system_objects_ && (t->Attributes() & jet::dbSystemObject) != 0) continue;
        table_names_ << t->Name();
      }
    });
  }
  IgnoreFailure("a catalogue that cannot be listed lists no queries", [&] {
    for (const auto &q : database_object_->QueryDefs()) query_def_names_ << q->Name();
  });
}

// Maps a collating order to a name: -1 gives "Undefined or unknown", and an order missing from the
// table returns current unchanged.
QString TVuDaoDatabase::LanguageName(int order, const QString &current) {
  switch (order) {
    case -1:
      return QStringLiteral("Undefined or unknown");
    case 1024:
      return QStringLiteral("Neutral");
    case 1025:
      return QStringLiteral("Arabic");
    case 1028:
      return QStringLiteral("Traditional Chinese");
    case 1029:
      return QStringLiteral("Czech");
    case 1030:
      return QStringLiteral("Norwegian or Danish");
    case 1032:
      return QStringLiteral("Greek");
    case 1033:
      return QStringLiteral("General (English, French, German, Portuguese, Italian, and Modern Spanish)");
    case 1034:
      return QStringLiteral("Spanish");
    case 1037:
      return QStringLiteral("Hebrew");
    case 1038:
      return QStringLiteral("Hungarian");
    case 1039:
      return QStringLiteral("Icelandic");
    case 1041:
      return QStringLiteral("Japanese");
    case 1042:
      return QStringLiteral("Korean");
    case 1043:
      return QStringLiteral("Dutch");
    case 1045:
      return QStringLiteral("Polish");
    case 1049:
      return QStringLiteral("Bulgarian or Russian");
    case 1053:
      return QStringLiteral("Swedish or Finnish");
    case 1054:
      return QStringLiteral("Thai");
    case 1055:
      return QStringLiteral("Turkish");
    case 1060:
      return QStringLiteral("Slovenian");
    case 2052:
      return QStringLiteral("Simplified Chinese");
    default:
      return current;
  }
}

// ---------------------------------------------------------------------------
// File services.

void TVuDaoDatabase::RepairDatabase(const QString &file_name, const QString &password) {
  // Only version "3.5" uses the engine's own repair; every other version compacts, and compacting
  // repairs the compacted copy before writing it back.
  if (version_ == QLatin1String("3.5")) {
    if (!engine_) StartEngine();
    engine_->RepairDatabase(file_name);
    return;
  }
  CompactDatabase(file_name, password);
}

void TVuDaoDatabase::CompactDatabase(const QString &file_name, const QString &password) {
  const QString where = Method("CompactDatabase") + QStringLiteral(": ");
  // File services start an engine themselves, so they work without a connection.
  if (!engine_) StartEngine();
  // A database file that is a symbolic link is compacted through it: the
  // link stays and the file it names is compacted, from a copy beside it.
  const QFileInfo info(rtl::WriteThroughPath(file_name));
  // Canonical paths are compared, so the open database is refused even when named by another
  // spelling or through a link.
  if (connected_ && database_object_ && QFileInfo(database_).canonicalFilePath() == info.canonicalFilePath())
    Fail(where + QStringLiteral("Cannot compact the database while it is connected!") + kCrLf + file_name);
  const QString folder = info.absolutePath();

  // A damaged file is not compacted: the copy would lose, without a word,
  // whatever the engine could not read, and take the file's place.
  engine_->CheckDatabase(file_name, true);

  // A fresh name of the program's own in the file's folder for the
  // compacted copy, so that a copy left by an interrupted run is known for
  // what it is.
  const QString temp = rtl::CreateWorkFile(folder, QStringLiteral("mdb"));
  // A failure here reaches the user at the exit: said in the user's words.
  const QString unchanged = QStringLiteral("Il database non è stato modificato.");
  // The reason reported is taken from errno as CreateWorkFile left it.
  if (temp.isEmpty())
    Fail(rtl::OsFailureText(QStringLiteral("Impossibile compattare «%1» (il file di lavoro non si può creare nella "
                                           "cartella «%2»)")
                                .arg(QDir::toNativeSeparators(file_name), QDir::toNativeSeparators(folder)),
                            errno, unchanged));
  QFile::remove(temp);  // the engine refuses an existing target
  // Removes the work copy and the "-journal" file beside it.
  auto drop_temp = [&temp] {
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
  };

  (void)password;  // the engine's files carry none
  // Compacted where it lies, under the engine's locks: a program that keeps
  // the file open goes on with the compacted file, and nothing it committed
  // is lost. The copy must be a sound database before it is written back.
  try {
    // The check runs on the compacted copy before the engine writes it back: the copy must be a
    // regular file with content, and is then repaired.
    engine_->CompactInPlace(file_name, temp, [&](const QString &copy) {
      if (!QFileInfo(copy).isFile() || QFileInfo(copy).size() <= 0)
        Fail(rtl::FailureText(QStringLiteral("Impossibile compattare «%1» (la copia compattata non è stata scritta)")
                                  .arg(QDir::toNativeSeparators(file_name)),
                              rtl::TFailureKind::Other, unchanged));
      engine_->RepairDatabase(copy);
    });
  } catch (...) {
    // The work files go on failure as well as on success, and the failure is rethrown as it was.
    drop_temp();
    throw;
  }
  drop_temp();
}

void TVuDaoDatabase::CheckDatabase(const QString &file_name, bool quick) {
  if (!engine_) StartEngine();
  // Compacting calls this with quick set, as a check before copying.
  engine_->CheckDatabase(file_name, quick);
}

void TVuDaoDatabase::CreateAccessDatabase(const QString &file_name) {
  if (!workspace_) StartEngine();
  const QString locale = QStringLiteral(";LANGID=%1;CP=%2;COUNTRY=%3")
                             .arg(QStringLiteral("0x0409"), QStringLiteral("1252"), QStringLiteral("0"));
  // Version "3.5" creates the older file format and every other version the newer one; the locale
  // string is fixed.
  auto db = workspace_->CreateDatabase(file_name, locale,
                                       version_ == QLatin1String("3.5") ? jet::dbVersion30 : jet::dbVersion40);
  // The new database is closed at once: creating a file does not connect the component to it.
  if (db) db->Close();
}

void TVuDaoDatabase::CreateQueryDef(const QString &name, const QString &sql) {
  if (!database_object_) Fail(Method("CreateQueryDef") + QStringLiteral(": Database is NOT connected"));
  // Each of these query services needs a connection and rebuilds the name lists afterwards, so
  // query_def_names_ shows the change.
  database_object_->CreateQueryDef(name, sql);
  RefreshDefinitions();
}

void TVuDaoDatabase::SetQueryDefSQL(const QString &name, const QString &sql) {
  if (!database_object_) Fail(Method("SetQueryDefSQL") + QStringLiteral(": Database is NOT connected"));
  database_object_->QueryDefs().Item(name).SetSQL(sql);
  RefreshDefinitions();
}

QString TVuDaoDatabase::GetQueryDefSQL(const QString &name) {
  QString sql;
  // Returns an empty text when not connected or when no query has that name.
  IgnoreFailure("an unknown query has no text", [&] {
    if (database_object_) sql = database_object_->QueryDefs().Item(name).SQL();
  });
  return sql;
}

void TVuDaoDatabase::DeleteQueryDef(const QString &name) {
  if (!database_object_) Fail(Method("DeleteQueryDef") + QStringLiteral(": Database is NOT connected"));
  database_object_->DeleteQueryDef(name);
  RefreshDefinitions();
}

bool TVuDaoDatabase::GetDaoError(TDaoErrRec &rec) const {
  // Copies only the first error in the engine's collection; when it returns false, rec is left
  // untouched.
  if (!engine_ || engine_->ErrorCount() == 0) return false;
  const jet::ErrorInfo e = engine_->Errors(0);
  rec.Number = e.Number();
  rec.Source = e.Source();
  rec.Description = e.Description();
  rec.HelpFile = e.HelpFile();
  rec.HelpContext = e.HelpContext();
  return true;
}

// ---------------------------------------------------------------------------
// Transactions.

void TVuDaoDatabase::BeginTrans() {
  // Starts an engine when none runs, so a transaction can begin without a connection.
  if (!workspace_) StartEngine();
  workspace_->BeginTrans();
  // With tracking on, each nesting level adds one entry, so the list's size is the current depth;
  // commit and rollback remove the innermost one.
  if (track_transactions_) transactions_ << QString();
}

void TVuDaoDatabase::CommitTrans() {
  workspace_->CommitTrans();
  if (track_transactions_ && !transactions_.isEmpty()) transactions_.removeLast();
}

void TVuDaoDatabase::Rollback() {
  workspace_->Rollback();
  if (track_transactions_ && !transactions_.isEmpty()) transactions_.removeLast();
}

// Works on the innermost tracked transaction only, and does nothing when none is tracked. Pairs
// are kept as comma-joined name=value, with names compared without case: "a=1,b=2" set with "B"
// and "3" becomes "a=1,B=3".
void TVuDaoDatabase::SetTransactionValue(const QString &name, const QString &value) {
  if (transactions_.isEmpty()) return;
  QString &line = transactions_.last();
  QStringList pairs = line.isEmpty() ? QStringList() : line.split(QLatin1Char(','));
  bool found = false;
  for (QString &pair : pairs) {
    if (pair.section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) == 0) {
      pair = name + QLatin1Char('=') + value;
      found = true;
    }
  }
  if (!found) pairs << name + QLatin1Char('=') + value;
  line = pairs.join(QLatin1Char(','));
}

// ---------------------------------------------------------------------------
// Tables.

void TVuDaoDatabase::RegisterTable(const QString &name, TVuDaoTable *table) {
  // A table already registered is ignored even under another name, so each table appears at most
  // once.
  for (const Registration &r : tables_)
    if (r.table == table) return;
  tables_.push_back({name, table});
}

// Removes the first entry for the table and stops; a table that is not registered is ignored.
void TVuDaoDatabase::UnregisterTable(TVuDaoTable *table) {
  for (auto it = tables_.begin(); it != tables_.end(); ++it) {
    if (it->table == table) {
      tables_.erase(it);
      return;
    }
  }
}

}  // namespace dao
