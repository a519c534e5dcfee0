// The connection component: connecting and refusing, what disconnecting
// does to the tables, and the file services the program runs at shutdown.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "dao/dblogin.h"
#include "platform/jet/jeterror.h"
#include "platform/rtl/registry.h"
#include "platform/vcl/typinfo.h"
#include "tests/dao/dao_fixture.h"
#include "tests/support/damage.h"
#include "tests/support/otherwriter.h"

namespace dao::testing {
namespace {

using Connection = DaoDb;

// The fixture hands over a database_ that is already connected. Calling Open again on a live
// connection must change nothing. Table names must hide the system tables that start with "MSys".
// Settings that shape the connection are refused while it is live, and Database keeps the path it
// connected with.
TEST_F(Connection, ConnectsOnceListsUserTablesAndFreezesItsSettings) {
  EXPECT_TRUE(database_->Connected());
  database_->Open();  // a second connect does nothing
  EXPECT_TRUE(database_->Connected());
  EXPECT_TRUE(database_->TableNames().contains(QStringLiteral("Giacenza")));
  // Each listed name is checked, so a system table leaking into TableNames fails here with that
  // name.
  for (const QString &name : database_->TableNames()) EXPECT_FALSE(name.startsWith(QStringLiteral("MSys")));
  EXPECT_TRUE(database_->QueryDefNames().contains(QStringLiteral("un_giorno")));
  EXPECT_EQ(database_->VersionInfo(), QStringLiteral("(In Access'2000 mode)"));

  // MessageOf returns the text of the exception its lambda throws. The whole message is compared,
  // including the prefix that names the setter.
  EXPECT_EQ(MessageOf([&] { database_->SetDatabase(QStringLiteral("other.mdb")); }),
            QStringLiteral("TVuDaoDatabase.F_Set_Database: Cannot set Database while Database is connected!"));
  // The refused SetDatabase must leave the path the fixture connected with.
  EXPECT_EQ(database_->Database(), path_);
  EXPECT_EQ(MessageOf([&] { database_->SetTrackTransactions(false); }),
            QStringLiteral("Cannot set TrackTransactions property when Database is connected!"));
  EXPECT_EQ(MessageOf([&] { database_->SetEngineType(1); }),
            QStringLiteral("TVuDaoDatabase.F_Set_EngineType: Cannot set EngineType Type while Database is connected!"));
}

// OnBeforeConnect is counted to show that it runs once even when Open then fails, so it fires
// before the file is looked up.
TEST_F(Connection, MissingFileIsReportedWithItsPathAndLeavesItDisconnected) {
  TVuDaoDatabase other;
  // The path goes through a folder that does not exist under the temporary directory, so nothing
  // can be found there.
  const QString missing = dir_.filePath(QStringLiteral("missing/orbisca4-none.mdb"));
  other.SetDatabase(missing);
  int before = 0;
  other.OnBeforeConnect = [&](TVuDaoDatabase *) { ++before; };
  // The message is "Cannot find Database:", then CRLF, then the full path that was asked for.
  // Afterwards the component stays disconnected.
  EXPECT_EQ(MessageOf([&] { other.Open(); }), QStringLiteral("Cannot find Database:\r\n") + missing);
  EXPECT_FALSE(other.Connected());
  EXPECT_EQ(before, 1);

  // A file missing where it is named but present in the program's folder
  // is opened from there; without SmartOpen it stays missing.
  const QString local = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orbisca4-smartopen.mdb"));
  // The stale copy is removed first because QFile::copy does not overwrite an existing target. A
  // leftover from an earlier run would otherwise make the copy fail.
  QFile::remove(local);
  ASSERT_TRUE(QFile::copy(Template(), local));
  // The folder named here does not exist, so only the bare file name can match the copy placed
  // beside the program.
  const QString elsewhere = dir_.filePath(QStringLiteral("elsewhere/orbisca4-smartopen.mdb"));
  {
    TVuDaoDatabase strict;
    // SmartOpen is switched off explicitly here. The second object, smart, keeps its default, and
    // the test requires that default to fall back to the program's folder.
    strict.SetSmartOpen(false);
    strict.SetDatabase(elsewhere);
    EXPECT_EQ(MessageOf([&] { strict.Open(); }), QStringLiteral("Cannot find Database:\r\n") + elsewhere);
    TVuDaoDatabase smart;
    smart.SetDatabase(elsewhere);
    smart.Open();
    EXPECT_TRUE(smart.Connected());
    // Canonical paths are compared so that links or differing separators between the reported
    // Database and the copied file do not matter.
    EXPECT_EQ(QFileInfo(smart.Database()).canonicalFilePath(), QFileInfo(local).canonicalFilePath());
    // The connection is closed before the copy is removed below.
    smart.Close();
  }
  QFile::remove(local);

  // A component with no Database set refuses Open with its own message, distinct from the
  // missing-file one.
  TVuDaoDatabase empty;
  EXPECT_EQ(MessageOf([&] { empty.Open(); }),
            QStringLiteral("TVuDaoDatabase.F_Set_Active: Database property is not defined!"));
}

// What the designer's inspector and the form streaming reach: every
// property the two components publish, by name.
TEST_F(Connection, EveryPublishedPropertyIsReadByNameThroughTheTypeInformation) {
  // These are the names the database component must publish. SCOPED_TRACE labels each one, so a
  // missing or renamed property fails with its name shown.
  const QStringList database_names = {"ComponentVersion",
                                      "Exclusive",
                                      "DatabaseLanguage",
                                      "DatabaseType",
                                      "Database",
                                      "DatabaseParameters",
                                      "DatabaseVersionInfo",
                                      "ReadOnly",
                                      "LoginPrompt",
                                      "UserName",
                                      "UseODBCDialog",
                                      "Password",
                                      "DatabasePassword",
                                      "SystemDatabase",
                                      "SaveUserName",
                                      "ShowSystemObjects",
                                      "SmartOpen",
                                      "EngineType",
                                      "PrivateEngine",
                                      "TrackTransactions",
                                      "UsesDynaDao",
                                      "Version",
                                      "VersionDetails",
                                      "VersionInfo",
                                      "Workspace",
                                      "DefaultCursorDriver",
                                      "QueryTimeout",
                                      "MdbVersionAutoDetect",
                                      "OnLogin",
                                      "OnBeforeConnect",
                                      "OnAfterConnect",
                                      "OnBeforeDisconnect",
                                      "OnAfterDisconnect",
                                      "Connected"};
  for (const QString &name : database_names) {
    SCOPED_TRACE(name.toStdString());
    // ASSERT ends the test at the first name that is not published, so no value is read for it.
    ASSERT_TRUE(vcl::IsPublishedProp(database_.get(), name));
    // Event properties (tkMethod) have no plain value to read, so only the other kinds go through
    // GetPropValue.
    if (vcl::PropType(database_.get(), name) != vcl::tkMethod) {
      EXPECT_NO_THROW(vcl::GetPropValue(database_.get(), name));
    }
  }
  // Events are written by name as a form wires them, and the connection
  // then calls them in order.
  for (const char *event : {"OnLogin", "OnBeforeConnect", "OnAfterConnect", "OnBeforeDisconnect", "OnAfterDisconnect"})
    EXPECT_FALSE(vcl::IsMethodAssigned(database_.get(), QLatin1String(event))) << event;
  // Each handler appends its own event name. The joined list then shows the order in which the
  // connection fired them.
  QStringList called;
  for (const char *event : {"OnBeforeConnect", "OnAfterConnect", "OnBeforeDisconnect", "OnAfterDisconnect"})
    vcl::SetMethodProp(database_.get(), QLatin1String(event),
                       TConnectEvent([&called, event](TVuDaoDatabase *) { called << QLatin1String(event); }));
  // OnLogin takes a TLoginEvent, which also receives the login parameter list, so it is written
  // apart from the four connect events.
  vcl::SetMethodProp(
      database_.get(), QStringLiteral("OnLogin"),
      TLoginEvent([&called](TVuDaoDatabase *, rtl::TStrings *) { called << QStringLiteral("OnLogin"); }));
  for (const char *event : {"OnLogin", "OnBeforeConnect", "OnAfterConnect", "OnBeforeDisconnect", "OnAfterDisconnect"})
    EXPECT_TRUE(vcl::IsMethodAssigned(database_.get(), QLatin1String(event))) << event;
  // A handler of the wrong event type, a TConnectEvent written into OnLogin, must throw rather
  // than be stored.
  EXPECT_THROW(vcl::SetMethodProp(database_.get(), QStringLiteral("OnLogin"), TConnectEvent()), rtl::Exception);
  // The expected string shows the order: the disconnect pair first, then OnBeforeConnect, OnLogin
  // and OnAfterConnect.
  database_->SetConnected(false);
  database_->SetConnected(true);
  EXPECT_EQ(called.join(QLatin1Char(' ')),
            QStringLiteral("OnBeforeDisconnect OnAfterDisconnect OnBeforeConnect OnLogin OnAfterConnect"));
  // Writing an empty std::any clears each handler. The lambdas capture the local list called,
  // which ends with this test.
  for (const char *event : {"OnLogin", "OnBeforeConnect", "OnAfterConnect", "OnBeforeDisconnect", "OnAfterDisconnect"})
    vcl::SetMethodProp(database_.get(), QLatin1String(event), std::any());
  // GetPropList must end with Connected, as database_names does.
  EXPECT_EQ(vcl::GetPropList(database_.get()).back()->Name, QStringLiteral("Connected"));
  EXPECT_EQ(vcl::GetStrProp(database_.get(), QStringLiteral("VersionDetails")), database_->VersionDetails());
  // VersionDetails read by name must equal the getter and must not be empty.
  EXPECT_FALSE(database_->VersionDetails().isEmpty());
  EXPECT_EQ(vcl::GetStrProp(database_.get(), QStringLiteral("VersionInfo")), QStringLiteral("(In Access'2000 mode)"));
  EXPECT_TRUE(vcl::GetPropValue(database_.get(), QStringLiteral("UsesDynaDao")).AsBoolean());
  // DatabaseVersionInfo must be the Version of the underlying DaoDatabase object.
  EXPECT_EQ(vcl::GetStrProp(database_.get(), QStringLiteral("DatabaseVersionInfo")),
            database_->DaoDatabase()->Version());
  EXPECT_EQ(vcl::GetStrProp(database_.get(), QStringLiteral("DatabaseLanguage")), database_->DatabaseLanguage());
  // Read-only ones refuse a value.
  EXPECT_THROW(vcl::SetStrProp(database_.get(), QStringLiteral("VersionInfo"), QStringLiteral("x")), rtl::Exception);

  // An unnamed table from the fixture's Table helper is opened through the stored query un_giorno.
  // Its parameters are given as positional texts in the query's order.
  TVuDaoTable *query = Table(QString());
  query->SetQueryDefName(QStringLiteral("un_giorno"));
  query->SetQueryDefParameters({"31/12/2004", "C"});
  query->Open();
  const QStringList table_names = {"AutoFindIndex",
                                   "ComponentVersion",
                                   "CacheBlobs",
                                   "CacheMemos",
                                   "CacheLookups",
                                   "Database",
                                   "Encrypter",
                                   "ExportMethod",
                                   "RefreshSorted",
                                   "TableName",
                                   "SortedByText",
                                   "QueryDefName",
                                   "QueryDefParametersText",
                                   "QueryDefSQLText",
                                   "QueryDefSQLModify",
                                   "QueryDefODBCMaxRecords",
                                   "QueryDefType",
                                   "SQL",
                                   "SQLText",
                                   "Params",
                                   "FieldDefs",
                                   "IndexDefs",
                                   "IndexFieldCount",
                                   "OnExportProgress",
                                   "OnImportProgress",
                                   "ShowGUID",
                                   "TableType",
                                   "TableDateCreated",
                                   "TableLastUpdated",
                                   "Translation",
                                   "LockType",
                                   "OpenOptions",
                                   "IndexName",
                                   "ReadOnly",
                                   "LockEdits",
                                   "MasterSource",
                                   "MasterFields",
                                   "MasterAutoActivate",
                                   "DatabaseAutoActivate",
                                   "UseBrackets",
                                   "UseCaptions",
                                   "UseDaoProperties",
                                   "UseGetRecNo",
                                   "UseRecordCount",
                                   "WarnOnBadDatabase",
                                   "Filtered",
                                   "Filter",
                                   "ParamCheck",
                                   "ProcessMessages",
                                   "ParamData",
                                   "Active"};
  // Class-typed properties and events are skipped, so GetPropValue reads only plain values.
  for (const QString &name : table_names) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(vcl::IsPublishedProp(query, name));
    if (vcl::PropType(query, name) != vcl::tkClass && vcl::PropType(query, name) != vcl::tkMethod) {
      EXPECT_NO_THROW(vcl::GetPropValue(query, name));
    }
  }
  // Before assignment OnExportProgress reads as unassigned. Both progress events then take the
  // same do-nothing handler.
  EXPECT_FALSE(vcl::IsMethodAssigned(query, QStringLiteral("OnExportProgress")));
  for (const char *event : {"OnExportProgress", "OnImportProgress"})
    vcl::SetMethodProp(query, QLatin1String(event), TExportProgressEvent([](TVuDaoTable *, int, int) {}));
  EXPECT_TRUE(vcl::IsMethodAssigned(query, QStringLiteral("OnExportProgress")));
  EXPECT_TRUE(vcl::IsMethodAssigned(query, QStringLiteral("OnImportProgress")));
  // The field definitions as the open built them; refused while open.
  EXPECT_TRUE(vcl::GetStrProp(query, QStringLiteral("FieldDefs")).contains(QStringLiteral("Barcode18=ftString:18")))
      << vcl::GetStrProp(query, QStringLiteral("FieldDefs")).toStdString();
  // FieldDefs text has one "name=type:size" line per field. Writing it while the table is open
  // must throw.
  EXPECT_THROW(vcl::SetStrProp(query, QStringLiteral("FieldDefs"), QStringLiteral("A=ftInteger:0")), rtl::Exception);
  // A second table that stays closed accepts the same format. Two lines give two definitions, and
  // reading the property back yields exactly the written text.
  TVuDaoTable *closed = Table(QStringLiteral("Riviste"));
  vcl::SetStrProp(closed, QStringLiteral("FieldDefs"), QStringLiteral("Codice=ftString:13\nPrezzo=ftFloat:0"));
  ASSERT_EQ(closed->FieldDefs().Count(), 2);
  EXPECT_EQ(closed->FieldDefs()[1]->DataType(), vcl::ftFloat);
  EXPECT_EQ(vcl::GetStrProp(closed, QStringLiteral("FieldDefs")),
            QStringLiteral("Codice=ftString:13\nPrezzo=ftFloat:0"));
  // The indexes: one written by name is made in the database too.
  TVuDaoTable *indexed = Table(QStringLiteral("Riviste"), 1);
  // Opening through the PrimaryKey index makes IndexFieldCount 1. That property is read-only, so
  // writing it throws.
  indexed->SetIndexName(QStringLiteral("PrimaryKey"));
  indexed->Open();
  EXPECT_EQ(vcl::GetOrdProp(indexed, QStringLiteral("IndexFieldCount")), 1);
  EXPECT_THROW(vcl::SetOrdProp(indexed, QStringLiteral("IndexFieldCount"), 2), rtl::Exception);
  // IndexDefs lines read "index=fields:options"; the primary key shows as Barcode with ixPrimary.
  EXPECT_TRUE(
      vcl::GetStrProp(indexed, QStringLiteral("IndexDefs")).contains(QStringLiteral("PrimaryKey=Barcode:ixPrimary")))
      << vcl::GetStrProp(indexed, QStringLiteral("IndexDefs")).toStdString();
  // A new line with empty options creates the PerNome index in the database itself. Refresh makes
  // it visible through TableDefs.
  vcl::SetStrProp(indexed, QStringLiteral("IndexDefs"), QStringLiteral("PerNome=Nome:"));
  database_->DaoDatabase()->Refresh();
  ASSERT_NE(database_->DaoDatabase()->TableDefs().Find(QStringLiteral("Riviste")), nullptr);
  EXPECT_NE(
      database_->DaoDatabase()->TableDefs().Find(QStringLiteral("Riviste"))->Indexes().Find(QStringLiteral("PerNome")),
      nullptr);
  EXPECT_TRUE(vcl::GetStrProp(indexed, QStringLiteral("IndexDefs")).contains(QStringLiteral("PerNome=Nome:")));
  // Database read as an object property is the same component pointer the fixture owns.
  EXPECT_EQ(vcl::GetObjectProp(query, QStringLiteral("Database")), database_.get());
  EXPECT_EQ(vcl::GetStrProp(query, QStringLiteral("ComponentVersion")), QStringLiteral("8.20"));
  EXPECT_EQ(vcl::GetStrProp(query, QStringLiteral("QueryDefType")), QStringLiteral("dbQSelect"));
  EXPECT_TRUE(vcl::GetStrProp(query, QStringLiteral("QueryDefSQLText"))
                  .contains(QStringLiteral("Giornale"), Qt::CaseInsensitive));
  // ExportMethod is read and written by enumeration name: it starts as VisibleFields and is set to
  // AllFields.
  EXPECT_EQ(vcl::GetEnumProp(query, QStringLiteral("ExportMethod")), QStringLiteral("VisibleFields"));
  vcl::SetEnumProp(query, QStringLiteral("ExportMethod"), QStringLiteral("AllFields"));
  EXPECT_EQ(query->ExportMethod(), AllFields);

  TVuDaoTable *titles = Table(QStringLiteral("Riviste"));
  // Set properties are written in bracket notation; "[dbSeeChanges]" yields a set with that one
  // member.
  vcl::SetSetProp(titles, QStringLiteral("OpenOptions"), QStringLiteral("[dbSeeChanges]"));
  EXPECT_EQ(titles->OpenOptions(), TDaoOpenOptions{dbSeeChanges});
  // MasterFields text becomes one entry per pair. It is cleared again before Open, since no
  // MasterSource is set for this table.
  vcl::SetStrProp(titles, QStringLiteral("MasterFields"), QStringLiteral("Barcode=Barcode"));
  EXPECT_EQ(titles->MasterFields(), QStringList{QStringLiteral("Barcode=Barcode")});
  titles->SetMasterFields({});
  titles->Open();
  // Once the table is open, both date properties read back as non-empty text.
  EXPECT_FALSE(vcl::GetStrProp(titles, QStringLiteral("TableDateCreated")).isEmpty());
  EXPECT_FALSE(vcl::GetStrProp(titles, QStringLiteral("TableLastUpdated")).isEmpty());

  // "ParamData": stored only with parameters, read back into Params.
  TVuDaoTable *sql = Table(QString());
  // IsStoredProp decides whether form streaming writes ParamData. With no SQL, and so no
  // parameters, it must be false.
  EXPECT_FALSE(vcl::IsStoredProp(sql, *vcl::GetPropInfo(sql, QStringLiteral("ParamData"))));
  // Parsing this SQL yields two named parameters, giorno and tipo. Giving them values is what
  // makes ParamData stored.
  sql->SetSQL({QStringLiteral("SELECT * FROM Giornale WHERE Data <= :giorno AND Tipo = :tipo")});
  sql->Params().ParamByName(QStringLiteral("giorno"))->SetValue(rtl::Variant::FromDate(rtl::EncodeDate(2006, 12, 31)));
  sql->Params().ParamByName(QStringLiteral("tipo"))->SetValue(rtl::Variant(QStringLiteral("C")));
  EXPECT_TRUE(vcl::IsStoredProp(sql, *vcl::GetPropInfo(sql, QStringLiteral("ParamData"))));
  // The ParamData text of one table is written into a second table with the same SQL. It must give
  // equal Params, the date value included.
  const QString stored = vcl::GetStrProp(sql, QStringLiteral("ParamData"));
  TVuDaoTable *loaded = Table(QString());
  loaded->SetSQL(sql->SQL());
  vcl::SetStrProp(loaded, QStringLiteral("ParamData"), stored);
  EXPECT_TRUE(loaded->Params().IsEqual(sql->Params()));
  EXPECT_EQ(loaded->Params().ParamByName(QStringLiteral("giorno"))->AsDateTime(), rtl::EncodeDate(2006, 12, 31));

  // "SQL" and "Params" by name: a value with line breaks (and a "%") comes
  // back whole; Params takes values of the parameters the SQL has only.
  TVuDaoTable *named = Table(QString());
  // A line break in the written text splits it into SQL lines. SQLText read by name matches the
  // getter.
  vcl::SetStrProp(named, QStringLiteral("SQL"), QStringLiteral("SELECT * FROM Riviste\nWHERE Nome = :nome"));
  EXPECT_EQ(named->SQL(), QStringList({"SELECT * FROM Riviste", "WHERE Nome = :nome"}));
  EXPECT_EQ(vcl::GetStrProp(named, QStringLiteral("SQLText")), named->SQLText());
  // The value mixes CRLF, a lone CR, a lone LF and a percent sign. The ParamData text must carry
  // each of them through unchanged.
  const QString broken = QStringLiteral("riga uno\r\nriga due\rtre\nquattro 100% fine");
  named->ParamByName(QStringLiteral("nome"))->SetValue(rtl::Variant(broken));
  const QString named_stored = vcl::GetStrProp(named, QStringLiteral("ParamData"));
  TVuDaoTable *reloaded = Table(QString());
  // Writing SQLText first gives the new table the nome parameter, so the ParamData read next has a
  // parameter to fill.
  vcl::SetStrProp(reloaded, QStringLiteral("SQLText"), named->SQLText());
  vcl::SetStrProp(reloaded, QStringLiteral("ParamData"), named_stored);
  EXPECT_EQ(reloaded->ParamByName(QStringLiteral("nome"))->AsString(), broken);
  // Params text lines are "name=number:value". The name altro is not in the SQL, so it is dropped:
  // FindParam returns null and Params reads back only nome.
  vcl::SetStrProp(reloaded, QStringLiteral("Params"), QStringLiteral("nome=1:Corriere\naltro=1:mai"));
  EXPECT_EQ(reloaded->ParamByName(QStringLiteral("nome"))->AsString(), QStringLiteral("Corriere"));
  EXPECT_EQ(reloaded->FindParam(QStringLiteral("altro")), nullptr);
  EXPECT_EQ(vcl::GetStrProp(reloaded, QStringLiteral("Params")), QStringLiteral("nome=1:Corriere"));
  // Open runs the query with nome bound. The first row's Nome must be the value just set, so
  // Riviste must hold such a row.
  reloaded->Open();
  EXPECT_EQ(reloaded->FieldByName(QStringLiteral("Nome"))->AsString(), QStringLiteral("Corriere"));
  // Stored forms name "SQL"; "SQLText" is read from older ones only.
  EXPECT_TRUE(vcl::IsStoredProp(named, *vcl::GetPropInfo(named, QStringLiteral("SQL"))));
  // The SQL property is stored and SQLText is not, so a form written now names only SQL.
  EXPECT_FALSE(vcl::IsStoredProp(named, *vcl::GetPropInfo(named, QStringLiteral("SQLText"))));
}

// "ParamData" read back gives every parameter as it was stored: a Null
// stays Null and an empty text stays an empty text (a condition
// "Giacenza > :q" must not turn into a comparison with Null), and the
// lines forms already hold ("q=1:" for a Null) read as before.
TEST_F(Connection, ParamDataGivesBackNullEmptyTextNumbersAndDates) {
  // Eight parameters of different types are written with their values, stored as ParamData, and
  // read into a second table with the same SQL. The values include an empty text, a Null, a text
  // with quotes, a CRLF and a percent sign, and a single space.
  TVuDaoTable *stored = Table(QString());
  stored->SetSQL(
      {QStringLiteral("SELECT * FROM Giacenza WHERE Testata = :vuoto OR Testata = :nullo OR "
                      "Testata = :testo OR Giacenza > :numero OR Giacenza > :intero OR Ucarico < :giorno "
                      "OR Ucarico < :ora OR Fornitore = :spazio")});
  // A date plus the time 08:09:10, so the ftDateTime case carries a time of day and not only a
  // whole day.
  const rtl::TDateTime when = rtl::EncodeDate(2005, 3, 15) + rtl::EncodeTime(8, 9, 10, 0);
  // Each case gives a parameter name, its declared type and its value. A Null value marks a
  // parameter to Clear rather than set.
  const struct {
    const char *name;
    vcl::TFieldType type;
    rtl::Variant value;  // Null for a Null parameter
  } cases[] = {
      {"vuoto", vcl::ftString, rtl::Variant(QString())},
      {"nullo", vcl::ftString, rtl::Variant::Null()},
      {"testo", vcl::ftString, rtl::Variant(QStringLiteral("Perché 100% \"vero\"\r\nriga due"))},
      {"numero", vcl::ftFloat, rtl::Variant(-2.5)},
      {"intero", vcl::ftInteger, rtl::Variant(42)},
      {"giorno", vcl::ftDate, rtl::Variant::FromDate(rtl::EncodeDate(2006, 12, 31))},
      {"ora", vcl::ftDateTime, rtl::Variant::FromDate(when)},
      {"spazio", vcl::ftString, rtl::Variant(QStringLiteral(" "))},
  };
  // The type is set on each parameter before its value. A Null case calls Clear, so the parameter
  // keeps its type but holds no value.
  for (const auto &c : cases) {
    vcl::TParam *param = stored->ParamByName(QLatin1String(c.name));
    param->SetDataType(c.type);
    if (c.value.IsNull())
      param->Clear();
    else
      param->SetValue(c.value);
  }
  const QString text = vcl::GetStrProp(stored, QStringLiteral("ParamData"));
  TVuDaoTable *loaded = Table(QString());
  loaded->SetSQL(stored->SQL());
  vcl::SetStrProp(loaded, QStringLiteral("ParamData"), text);
  // For every case the type must survive and the Null state must match. Null cases stop there.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in " + text.toStdString());
    const vcl::TParam *param = loaded->ParamByName(QLatin1String(c.name));
    EXPECT_EQ(param->DataType(), c.type);
    EXPECT_EQ(param->IsNull(), c.value.IsNull());
    if (c.value.IsNull()) continue;
    // Strings compare as text. Every other type compares through AsFloat against AsDouble, so
    // dates and times compare as their numeric values.
    if (c.type == vcl::ftString)
      EXPECT_EQ(param->AsString(), c.value.AsString());
    else
      EXPECT_EQ(param->AsFloat(), c.value.AsDouble());
  }
  // The empty text is compared as one, not as Null.
  EXPECT_EQ(loaded->SubstituteParams({QStringLiteral("WHERE Testata > :vuoto")}),
            QStringLiteral("WHERE Testata > \"\""));

  // Lines of forms stored before: an empty value is a Null.
  TVuDaoTable *older = Table(QString());
  // These lines follow the older stored form. "q=1:" has an empty value and must read as Null,
  // while "t=1:Corriere" reads as text.
  older->SetSQL({QStringLiteral("SELECT * FROM Giacenza WHERE Testata = :q OR Testata = :t")});
  vcl::SetStrProp(older, QStringLiteral("ParamData"), QStringLiteral("q=1:\nt=1:Corriere"));
  EXPECT_TRUE(older->ParamByName(QStringLiteral("q"))->IsNull());
  EXPECT_EQ(older->ParamByName(QStringLiteral("t"))->AsString(), QStringLiteral("Corriere"));
}

// The workgroup file the configuration registers is the default one.
TEST(ConnectionSetUp, TheRegisteredWorkgroupFileIsTheDefaultSystemDatabase) {
  // rtl::TRegistry is pointed at a temporary folder, so the key written below lives only there.
  QTemporaryDir registry;
  rtl::TRegistry::SetBaseFolder(registry.path());
  {
    rtl::TRegistry reg;
    reg.SetRootKey(rtl::HKEY_LOCAL_MACHINE);
    // The true argument creates the key if it is absent. The SystemDB value under it is the
    // registered workgroup file.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("SOFTWARE\\Microsoft\\JET\\4.0\\Engines"), true));
    reg.WriteString(QStringLiteral("SystemDB"), QStringLiteral("/dati/system.mdw"));
  }
  // A component created after the write reports that path as SystemDatabase and passes it to its
  // engine's SystemDB.
  TVuDaoDatabase database;
  EXPECT_EQ(database.SystemDatabase(), QStringLiteral("/dati/system.mdw"));
  EXPECT_EQ(database.Engine()->SystemDB(), QStringLiteral("/dati/system.mdw"));
  database.SetSystemDatabase(QStringLiteral("system.mdb"));
  EXPECT_EQ(database.SystemDatabase(), QStringLiteral("system.mdb"));
  // An empty string falls back to the registered path rather than leaving SystemDatabase empty.
  database.SetSystemDatabase(QString());  // empty: the registered one again
  EXPECT_EQ(database.SystemDatabase(), QStringLiteral("/dati/system.mdw"));
  // An empty registry folder holds no key, so a component created then has an empty
  // SystemDatabase.
  QTemporaryDir empty;
  rtl::TRegistry::SetBaseFolder(empty.path());
  TVuDaoDatabase unregistered;
  EXPECT_TRUE(unregistered.SystemDatabase().isEmpty());
  // The empty base folder undoes the redirection before the temporary folders are removed at the
  // end of the scope.
  rtl::TRegistry::SetBaseFolder(QString());
}

// Tables opened on the connection register with it. Close must deactivate and unregister them and
// fire the disconnect pair once. A second Close must do nothing.
TEST_F(Connection, DisconnectClosesEveryRegisteredTable) {
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"));
  TVuDaoTable *journal = Table(QStringLiteral("Giornale"));
  stock->Open();
  journal->Open();
  // Two open tables give two registrations.
  EXPECT_EQ(database_->RegisteredTableCount(), 2);
  QStringList events;
  database_->OnBeforeDisconnect = [&](TVuDaoDatabase *) { events << "before"; };
  database_->OnAfterDisconnect = [&](TVuDaoDatabase *) { events << "after"; };
  database_->Close();
  EXPECT_FALSE(stock->Active());
  EXPECT_FALSE(journal->Active());
  EXPECT_EQ(database_->RegisteredTableCount(), 0);
  EXPECT_EQ(events, QStringList({"before", "after"}));
  // The event list still holds only the first pair, so neither handler ran again.
  database_->Close();  // nothing happens the second time
  EXPECT_EQ(events.size(), 2);

  // A table opens again once the database is back.
  database_->Open();
  // Reopening the database does not reopen its tables, so stock is opened by hand. Its five rows
  // show that the data came through the disconnect.
  stock->Open();
  EXPECT_EQ(stock->RecordCount(), 5);
  // The handlers write into this test's list, which goes before the database.
  database_->OnBeforeDisconnect = nullptr;
  database_->OnAfterDisconnect = nullptr;
}

// BeginTrans raises TransactionLevel to 1. Values set by name gather into the current
// transaction's line as comma-separated name=value pairs, and Rollback returns the level to 0.
TEST_F(Connection, TransactionLinesRecordTheTablesOpenedInThem) {
  database_->BeginTrans();
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"));
  // The table's component name, not its table name, is the key in the line; the rename makes that
  // key Giacenze.
  stock->SetName(QStringLiteral("Giacenze"));
  stock->Open();
  database_->SetTransactionValue(QStringLiteral("Other"), QStringLiteral("2"));
  database_->SetTransactionValue(QStringLiteral("Giacenze"), QStringLiteral("3"));
  EXPECT_EQ(database_->TransactionLevel(), 1);
  // Giacenze comes before Other although Other was written first, so the line lists its entries
  // ordered by name.
  EXPECT_EQ(database_->Transactions().last(), QStringLiteral("Giacenze=3,Other=2"));
  database_->Rollback();
  EXPECT_EQ(database_->TransactionLevel(), 0);
}

// Creating, changing and deleting a stored query must each update both QueryDefNames and the SQL
// read back. Reading a deleted query gives an empty string and no exception.
TEST_F(Connection, StoredQueryServicesKeepTheNameListInStep) {
  database_->CreateQueryDef(QStringLiteral("Titoli"), QStringLiteral("SELECT Nome FROM Riviste;"));
  EXPECT_TRUE(database_->QueryDefNames().contains(QStringLiteral("Titoli")));
  EXPECT_EQ(database_->GetQueryDefSQL(QStringLiteral("Titoli")), QStringLiteral("SELECT Nome FROM Riviste;"));
  database_->SetQueryDefSQL(QStringLiteral("Titoli"), QStringLiteral("SELECT Barcode FROM Riviste;"));
  EXPECT_EQ(database_->GetQueryDefSQL(QStringLiteral("Titoli")), QStringLiteral("SELECT Barcode FROM Riviste;"));
  database_->DeleteQueryDef(QStringLiteral("Titoli"));
  EXPECT_FALSE(database_->QueryDefNames().contains(QStringLiteral("Titoli")));
  EXPECT_EQ(database_->GetQueryDefSQL(QStringLiteral("Titoli")), QString());  // no error
}

// The Compaction fixture adds only a list of the file names in the temporary folder. It shows that
// repair and compaction leave no extra file behind.
class Compaction : public DaoDb {
 protected:
  QStringList FolderFiles() const { return QDir(dir_.path()).entryList(QDir::Files); }
};

// Both services run on the closed file, with path_ as the source. The file list must match before
// and after, so the result took the original's name. Giacenza must still hold its five rows.
TEST_F(Compaction, RepairThenCompactLeavesOneSoundFileOfTheSameName) {
  database_->Close();
  const QStringList before = FolderFiles();
  database_->RepairDatabase(path_);
  database_->CompactDatabase(path_);
  EXPECT_EQ(FolderFiles(), before);
  database_->Open();
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"));
  stock->Open();
  EXPECT_EQ(stock->RecordCount(), 5);
}

// Three refusals are checked: a file the engine cannot read, a file that does not exist, and the
// file the connection holds open.
TEST_F(Compaction, AFailedCompactionLeavesTheOriginalIntact) {
  database_->Close();
  // A damaged file: the engine cannot compact it, and it must survive as it is.
  const QString damaged = dir_.filePath(QStringLiteral("damaged.mdb"));
  QFile f(damaged);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The file is a short text header followed by 4000 filler bytes. The test relies only on the
  // engine failing to compact it.
  const QByteArray junk = QByteArray("SQLite format 3") + QByteArray(4000, '\x5a');
  f.write(junk);
  f.close();
  const QStringList before = FolderFiles();
  EXPECT_THROW(database_->CompactDatabase(damaged), rtl::Exception);
  EXPECT_EQ(FolderFiles(), before);  // no copy left behind under another name
  QFile check(damaged);
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  // The content must be byte for byte what was written.
  EXPECT_EQ(check.readAll(), junk);

  // A missing file is an error, not a silent success.
  EXPECT_THROW(database_->CompactDatabase(dir_.filePath(QStringLiteral("none.mdb"))), rtl::Exception);

  // The connected file itself is refused rather than replaced under the connection.
  database_->Open();
  // The open file is refused with EDatabaseError in particular, and it still exists afterwards.
  EXPECT_THROW(database_->CompactDatabase(path_), rtl::EDatabaseError);
  EXPECT_TRUE(QFile::exists(path_));
}

// A damaged index would not stop the copy (it is rebuilt from the rows), so
// a compaction used to replace the damaged file with a copy that hid the
// damage. The file is now checked first: refused, untouched, nothing left.
TEST_F(Compaction, ADamagedFileIsRefusedAndKeptAsItIs) {
  // SpoilRootPage damages the on-disk root page of Giacenza's primary key index. The whole file is
  // read first so its bytes can be compared after the refused compaction.
  database_->Close();
  ASSERT_TRUE(test_support::SpoilRootPage(path_, QStringLiteral("Giacenza.PrimaryKey")));
  const QByteArray damaged = test_support::ReadWholeFile(path_);
  const QStringList before = FolderFiles();
  // The compaction must throw a jet::EJetError numbered kErrDamaged. Returning normally reaches
  // ADD_FAILURE, and any other exception type escapes the catch and fails the test.
  try {
    database_->CompactDatabase(path_);
    ADD_FAILURE() << "a damaged file was compacted";
  } catch (const jet::EJetError &e) {
    EXPECT_EQ(e.Number(), jet::kErrDamaged);
  }
  EXPECT_EQ(test_support::ReadWholeFile(path_), damaged);
  EXPECT_EQ(FolderFiles(), before);
  // The engine keeps a note of the damaged path. ForgetDamage drops that note, so it does not
  // reach later uses of the same path.
  EXPECT_TRUE(jet::DBEngine::DamageNoted(path_));
  jet::DBEngine::ForgetDamage(path_);
}

// The file is opened shared: another program keeps its connection open and
// commits a journal row every few milliseconds while the file is repaired
// and compacted, twice. Every row SQLite confirmed to it is in the file
// afterwards (its later rows went into the compacted file, not into one
// taken from under it), and the file was compacted all the same.
TEST_F(Compaction, RowsAnotherProgramCommitsMeanwhileAreKept) {
  // ExecPastTheEngine runs SQL straight on the file, outside the component, and an empty result
  // means no error. Writing 20000 rows and deleting them again leaves free space for compaction to
  // reclaim.
  database_->Close();
  // Room to win back: many rows written and removed again.
  ASSERT_EQ(
      test_support::ExecPastTheEngine(path_,
                                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                      "INSERT INTO Giornale (Data, Barcode18, Quantita, Prezzo_V, Tipo, Prezzo_A) "
                                      "SELECT 46000, '111111111111111111', i, 1, 'C', 1 FROM n; "
                                      "DELETE FROM Giornale WHERE Barcode18 = '111111111111111111'"),
      QString());
  // The starting size is kept for the check at the end that the file shrank to less than half.
  const qint64 before = QFileInfo(path_).size();
  // The writer's log, confermati.txt, is the only new file the folder may hold afterwards.
  const QStringList files = FolderFiles() << QStringLiteral("confermati.txt");
  // OtherWriter keeps its own connection to path_ and logs each row whose commit was confirmed
  // into confermati.txt.
  test_support::OtherWriter writer(path_, dir_.filePath(QStringLiteral("confermati.txt")));
  ASSERT_TRUE(writer.Started());
  // The rounds start only once the writer has confirmed rows, so it is really committing during
  // the first repair.
  ASSERT_TRUE(writer.WaitForConfirmed(10));
  // Two rounds run. done holds the count confirmed before each round, and the wait after it
  // requires further confirmations, so the writer went on working on the replaced file.
  for (int round = 0; round < 2; ++round) {
    const qsizetype done = writer.Confirmed().size();
    database_->RepairDatabase(path_);
    database_->CompactDatabase(path_);
    EXPECT_TRUE(writer.WaitForConfirmed(10, done)) << "the other program stopped writing";
  }
  EXPECT_TRUE(writer.Stop());
  // Missing lists the confirmed rows that are absent from the file. An empty list means that no
  // confirmed row was lost.
  EXPECT_EQ(writer.Missing(path_), QList<int>{}) << writer.Confirmed().size() << " rows confirmed";
  // A size under half the start shows that the space of the deleted rows was reclaimed although
  // the writer kept writing.
  EXPECT_LT(QFileInfo(path_).size(), before / 2);
  // Both lists are sorted, so the comparison ignores the order in which the folder was listed.
  QStringList left = FolderFiles();
  left.sort();
  QStringList expected = files;
  expected.sort();
  EXPECT_EQ(left, expected);
  database_->Open();
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"));
  stock->Open();
  EXPECT_EQ(stock->RecordCount(), 5);
}

}  // namespace
}  // namespace dao::testing

namespace dao::testing {
namespace {

// With LoginPrompt on, Open calls the function installed by SetLoginPromptFunction. The previous
// function is returned so that it can be put back at the end.
TEST_F(Connection, LoginTakesTheCredentialsOrStaysDisconnectedOnCancel) {
  database_->Close();
  database_->SetLoginPrompt(true);
  QString shown_user;
  auto previous_prompt = SetLoginPromptFunction(
      [&](const QString &, QString &user, QString &password, QString &db_password, bool prefill) {
        shown_user = prefill ? user : QString();
        user = QStringLiteral("Mario");
        password = QStringLiteral("pw");
        db_password.clear();
        return true;
      });
  QStringList messages;
  auto previous_message = SetLoginMessageFunction([&](const QString &text) { messages << text; });
  // The user name the prompt gave back becomes UserName once the connection is made.
  database_->Open();
  EXPECT_TRUE(database_->Connected());
  EXPECT_EQ(shown_user, QStringLiteral("Admin"));
  EXPECT_EQ(database_->UserName(), QStringLiteral("Mario"));
  database_->Close();

  // A prompt that returns false cancels. Open then neither throws nor connects, shows exactly one
  // warning through the message function, and leaves UserName empty.
  SetLoginPromptFunction([](const QString &, QString &, QString &, QString &, bool) { return false; });
  EXPECT_NO_THROW(database_->Open());
  EXPECT_FALSE(database_->Connected());
  EXPECT_EQ(messages, QStringList({"If You not enter Username and Password You may not gain access to your data!"}));
  EXPECT_TRUE(database_->UserName().isEmpty());

  // An OnLogin handler answers instead of the form.
  database_->OnLogin = [](TVuDaoDatabase *, rtl::TStrings *params) {
    // The cancelling prompt is still installed, yet Open connects, so with OnLogin assigned the
    // handler's parameter list takes the prompt's place. Its "USER NAME" entry becomes UserName.
    params->SetValues(QStringLiteral("USER NAME"), QStringLiteral("Luigi"));
  };
  database_->Open();
  EXPECT_TRUE(database_->Connected());
  EXPECT_EQ(database_->UserName(), QStringLiteral("Luigi"));
  // Both functions are restored, so code after this test gets the earlier prompt and message
  // behaviour.
  SetLoginPromptFunction(previous_prompt);
  SetLoginMessageFunction(previous_message);
}

// The login form is checked for its caption, masking, default button and first focus. ShowModal
// must return mrOk when OK is clicked.
TEST(DbLoginForm, HasTheFieldsOfALoginAndClosesWithOk) {
  TDbLogin form;
  EXPECT_EQ(form.Caption(), QStringLiteral("Database Login"));
  EXPECT_EQ(form.Password()->PasswordChar(), QLatin1Char('*'));
  EXPECT_EQ(form.DatabasePassword()->PasswordChar(), QLatin1Char('*'));
  EXPECT_EQ(form.UserName()->PasswordChar(), QChar());
  // What shows in a password edit is the edit's own mask, not the toolkit's bullet.
  for (vcl::TEdit *secret : {form.Password(), form.DatabasePassword()}) {
    // The edit's Handle must be a QLineEdit. Typing three characters must show three asterisks,
    // while Text keeps the real characters.
    auto *line = qobject_cast<QLineEdit *>(secret->Handle());
    ASSERT_NE(line, nullptr);
    QTest::keyClicks(line, QStringLiteral("abc"));
    EXPECT_EQ(line->displayText(), QStringLiteral("***"));
    EXPECT_EQ(secret->Text(), QStringLiteral("abc"));
  }
  EXPECT_TRUE(form.OkButton()->Default());
  EXPECT_EQ(form.ActiveControl(), form.UserName());
  // ShowModal blocks in its own event loop, so the zero-delay timer fires inside it. It fills the
  // user name and clicks OK, which ends the dialog with mrOk.
  QTimer::singleShot(0, [&] {
    form.UserName()->SetText(QStringLiteral("Admin"));
    form.OkButton()->Click();
  });
  EXPECT_EQ(form.ShowModal(), vcl::mrOk);
  EXPECT_EQ(form.UserName()->Text(), QStringLiteral("Admin"));
}

}  // namespace
}  // namespace dao::testing
