// The four list templates as the repository keeps them (app/templates),
// each prepared over a shop's week (stampe_fixture.h) through the selection
// form's datasets, and read back from the finished pages; and the design
// tool writes exactly the files that are kept.
#include "tools/templates/listtemplates.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>

#include "app/selezioneform.h"
#include "app/stampe.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/metafile.h"
#include "report/engine/component/kvreport.h"
#include "tests/app/stampe_fixture.h"
#include "tools/lib/orbiscadb.h"

namespace app::testing {
namespace {

QString KeptTemplate(const QString &name) { return QStringLiteral(ORBISCA_LIST_TEMPLATES "/") + name; }

// A finished page as what it prints: its paper, then each drawing record in
// order with the state it draws in (the font, colours and alignment of a
// text; the pen and brush of a line or a shape; clip and transform), so a
// page reads the same whichever records bring that state about. A state is
// written out the first time it is used ("=" and its number) and named by
// its number after.
class PageDump {
 public:
  QStringList operator()(const report::TkvEMFPage &page) {
    lines_.clear();
    lines_ << QStringLiteral("paper %1 %2x%3 orientation %4")
                  .arg(page.PaperSize)
                  .arg(page.PaperWidth)
                  .arg(page.PaperHeight)
                  .arg(page.Orientation);
    if (page.Picture == nullptr) return lines_;
    names_.clear();  // each page on its own
    lines_ << QStringLiteral("picture %1x%2").arg(page.Picture->Width()).arg(page.Picture->Height());
    state_ = {};
    saved_.clear();
    objects_.clear();
    page.Picture->Enumerate([this](const vcl::TEmfRecord &r) {
      Take(r);
      return true;
    });
    return lines_;
  }

 private:
  struct State {
    QString pen = QStringLiteral("stock 7"), brush = QStringLiteral("stock 0"), font = QStringLiteral("stock 13");
    std::map<std::uint32_t, QString> modes;  // the Set... records by type
    QString clip = QStringLiteral("none"), transform = QStringLiteral("identity");
    QPoint at;
  };

  static QString Hex(const vcl::TEmfRecord &r, std::uint32_t from) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(r.Data) + from, qsizetype(r.Size - from)).toHex());
  }
  QString Mode(std::uint32_t type) const {
    const auto it = state_.modes.find(type);
    return it == state_.modes.end() ? QStringLiteral("-") : it->second;
  }
  // The number of a state, written out when it is new.
  QString Named(const QString &state) {
    auto [it, added] = names_.emplace(state, int(names_.size()) + 1);
    if (added) lines_ << QStringLiteral("=%1 %2").arg(it->second).arg(state);
    return QStringLiteral("#%1").arg(it->second);
  }
  QString Placed() const { return QStringLiteral("clip %1 transform %2").arg(state_.clip, state_.transform); }
  QString TextState() {
    return Named(QStringLiteral("font %1 colour %2 background %3 align %4 %5")
                     .arg(state_.font, Mode(vcl::EMR_SETTEXTCOLOR), Mode(vcl::EMR_SETBKMODE),
                          Mode(vcl::EMR_SETTEXTALIGN), Placed()));
  }
  QString LineState() {
    return Named(QStringLiteral("pen %1 rop %2 %3").arg(state_.pen, Mode(vcl::EMR_SETROP2), Placed()));
  }
  QString ShapeState() {
    return Named(QStringLiteral("pen %1 brush %2 fill %3 rop %4 %5")
                     .arg(state_.pen, state_.brush, Mode(vcl::EMR_SETPOLYFILLMODE), Mode(vcl::EMR_SETROP2), Placed()));
  }

  void Select(std::uint32_t handle) {
    QString object;
    if (handle & 0x80000000u) {
      const std::uint32_t stock = handle & 0x7FFFFFFFu;
      object = QStringLiteral("stock %1").arg(stock);
      // White, light grey, grey, dark grey, black, null brush; white,
      // black, null pen; the fonts after.
      if (stock <= 5)
        state_.brush = object;
      else if (stock <= 8)
        state_.pen = object;
      else
        state_.font = object;
      return;
    }
    object = objects_[handle];
    if (object.startsWith(QLatin1String("pen")))
      state_.pen = object;
    else if (object.startsWith(QLatin1String("brush")))
      state_.brush = object;
    else
      state_.font = object;
  }

  void Take(const vcl::TEmfRecord &r) {
    switch (r.Type) {
      case vcl::EMR_HEADER:
      case vcl::EMR_EOF:
        return;
      case vcl::EMR_CREATEPEN:
      case vcl::EMR_EXTCREATEPEN:
        objects_[r.UInt(8)] = QStringLiteral("pen ") + Hex(r, 12);
        return;
      case vcl::EMR_CREATEBRUSHINDIRECT:
        objects_[r.UInt(8)] = QStringLiteral("brush ") + Hex(r, 12);
        return;
      case vcl::EMR_EXTCREATEFONTINDIRECTW:
        objects_[r.UInt(8)] = QStringLiteral("font ") + Hex(r, 12);
        return;
      case vcl::EMR_DELETEOBJECT:
        objects_.erase(r.UInt(8));
        return;
      case vcl::EMR_SELECTOBJECT:
        Select(r.UInt(8));
        return;
      case vcl::EMR_SETTEXTCOLOR:
      case vcl::EMR_SETBKCOLOR:
      case vcl::EMR_SETBKMODE:
      case vcl::EMR_SETTEXTALIGN:
      case vcl::EMR_SETPOLYFILLMODE:
      case vcl::EMR_SETROP2:
      case vcl::EMR_SETMAPMODE:
      case vcl::EMR_SETGRAPHICSMODE:
        state_.modes[r.Type] = Hex(r, 8);
        return;
      case vcl::EMR_EXTSELECTCLIPRGN:
        state_.clip = Hex(r, 8);
        return;
      case vcl::EMR_INTERSECTCLIPRECT:
      case vcl::EMR_EXCLUDECLIPRECT:
        state_.clip += QStringLiteral(" %1:%2").arg(r.Type).arg(Hex(r, 8));
        return;
      case vcl::EMR_SETWORLDTRANSFORM:
        state_.transform = Hex(r, 8);
        return;
      case vcl::EMR_MODIFYWORLDTRANSFORM:
        if (r.UInt(32) == 1)
          state_.transform = QStringLiteral("identity");
        else
          state_.transform += QLatin1Char(' ') + Hex(r, 8);
        return;
      case vcl::EMR_SAVEDC:
        saved_.push_back(state_);
        return;
      case vcl::EMR_RESTOREDC:
        if (!saved_.empty()) {
          state_ = saved_.back();
          saved_.pop_back();
        }
        return;
      case vcl::EMR_MOVETOEX:
        state_.at = QPoint(r.Int(8), r.Int(12));
        return;
      case vcl::EMR_LINETO: {
        const QPoint to(r.Int(8), r.Int(12));
        lines_ << QStringLiteral("line %1,%2 %3,%4 %5")
                      .arg(state_.at.x())
                      .arg(state_.at.y())
                      .arg(to.x())
                      .arg(to.y())
                      .arg(LineState());
        state_.at = to;
        return;
      }
      case vcl::EMR_RECTANGLE:
        lines_ << QStringLiteral("rect %1,%2 %3,%4 %5")
                      .arg(r.Int(8))
                      .arg(r.Int(12))
                      .arg(r.Int(16))
                      .arg(r.Int(20))
                      .arg(ShapeState());
        return;
      case vcl::EMR_EXTTEXTOUTW: {
        const vcl::TPoint at = r.TextPoint();
        const std::uint32_t n = r.UInt(44), off_dx = r.UInt(72);
        QStringList advances;
        for (std::uint32_t i = 0; i < n; ++i) advances << QString::number(r.Int(off_dx + 4 * i));
        lines_ << QStringLiteral("text %1,%2 \"%3\" advances %4 bounds %5 options %6 %7")
                      .arg(at.X)
                      .arg(at.Y)
                      .arg(r.Text(), advances.join(QLatin1Char(',')), Hex(r, 8).left(32), Hex(r, 52).left(40))
                      .arg(TextState());
        return;
      }
      default:
        // Whatever else draws: as recorded, in the state of a shape.
        lines_ << QStringLiteral("record %1 %2 %3").arg(r.Type).arg(Hex(r, 8), ShapeState());
        return;
    }
  }

  QStringList lines_;
  State state_;
  std::vector<State> saved_;
  std::map<std::uint32_t, QString> objects_;
  std::map<QString, int> names_;
};

class ListTemplates : public ShopWeek {
 protected:
  void SetUp() override {
    ShopWeek::SetUp();
    vcl::InitApplication();
    previous_ = vcl::SetDialogResponder([this](vcl::TDialogRequest &r) {
      messages_ << r.text;
      return vcl::mrOk;
    });
    logic_.percorso = folder_;
    logic_.OpenArchives();
    form_ = std::make_unique<Tselezioneform>(nullptr, &logic_);
    report_.SetShowProgress(false);
    report_.ProcessMessages = [] {};
    form_->Logic->SetReport(&report_);
  }
  void TearDown() override {
    form_.reset();
    logic_.CloseArchives();
    vcl::SetDialogResponder(previous_);
  }

  // The list's kept template prepared over the list's dataset opened with
  // the selection; the texts of each finished page.
  std::vector<QStringList> Print(TLista which) {
    TStampeLogic &stampe = *form_->Logic;
    std::vector<QStringList> pages;
    if (!stampe.Open(which)) return pages;
    report_.ClearReport();
    report_.LoadFromFile(KeptTemplate(UseOf(which).template_file));
    EXPECT_TRUE(report_.PrepareReport()) << report_.ErrorText().toStdString();
    stampe.Close(which);
    for (int i = 0; i < report_.EMFPages().Count(); ++i) pages.push_back(report_.EMFPages().Page(i)->Texts());
    return pages;
  }
  // Each finished page of the list as PageDump reads it.
  std::vector<QStringList> Drawn(TLista which) {
    std::vector<QStringList> pages;
    if (Print(which).empty()) return pages;
    PageDump dump;
    for (int i = 0; i < report_.EMFPages().Count(); ++i) pages.push_back(dump(*report_.EMFPages().Page(i)));
    return pages;
  }
  // The data folder's database replaced by a generated shop of `options`'
  // size, opened as the program opens it.
  void Generated(const tools::LargeDatabaseOptions &options) {
    form_.reset();
    logic_.CloseArchives();
    QFile::remove(DatabasePath());
    tools::CreateLargeDatabase(DatabasePath(), options);
    logic_.OpenArchives();
    form_ = std::make_unique<Tselezioneform>(nullptr, &logic_);
    form_->Logic->SetReport(&report_);
  }
  static std::string Dump(const std::vector<QStringList> &pages) {
    QString text;
    for (size_t i = 0; i < pages.size(); ++i)
      text += QStringLiteral("--- %1\n").arg(i + 1) + pages[i].join(" | ") + "\n";
    return text.toStdString();
  }

  TMenuLogic logic_;
  std::unique_ptr<Tselezioneform> form_;
  report::TkvReport report_{nullptr};
  QStringList messages_;
  vcl::TDialogResponder previous_;
};

// Whether `texts` holds `run` as consecutive texts.
::testing::AssertionResult Holds(const QStringList &texts, const QStringList &run) {
  for (qsizetype i = 0; i + run.size() <= texts.size(); ++i)
    if (texts.mid(i, run.size()) == run) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no " << run.join(" | ").toStdString() << "\nin "
                                       << texts.join(" | ").toStdString();
}

TEST_F(ListTemplates, StockListHasEveryArticleWithItsValuesAndTheTotals) {
  const auto pages = Print(TLista::Giacenze);
  ASSERT_EQ(pages.size(), 1u) << Dump(pages);
  const QStringList &p = pages[0];
  EXPECT_TRUE(Holds(p, {"Elenco giacenze", "Tutte le riviste", "Codice", "Testata", "Descrizione", "Forn.", "Per.",
                        "C/D", "Ult. carico", "Scadenza", "Giacenza", "Prezzo", "Valore acq.", "Valore ven."}));
  // Ordered by title; the values are stock times each price.
  EXPECT_TRUE(Holds(p, {"977100000000100001", "Corriere dello Sport", "del 02/12", "DIS", "QUO", "Si", "02/12/2026",
                        "04/12/2026", "2", "1,50", "2,20", "3,00", "977100000000200012", "Focus"}));
  // An article without a return date shows none.
  EXPECT_TRUE(Holds(p, {"8001234567890", "Album figurine", "DIS", "No", "04/12/2026", "9", "1,00", "5,40", "9,00"}));
  EXPECT_TRUE(Holds(p, {"Totale (articoli: 7)", "28", "51,20", "71,50", "Stampato il 09/12/2026", "Pagina 1 di 1"}));

  // On consignment only: the heading says so, the totals follow.
  form_->Logic->selezione.giacenze.deposito = TDeposito::Si;
  const auto consigned = Print(TLista::Giacenze);
  ASSERT_EQ(consigned.size(), 1u);
  EXPECT_TRUE(Holds(consigned[0], {"Elenco giacenze", "solo in conto deposito"}));
  EXPECT_TRUE(Holds(consigned[0], {"Totale (articoli: 2)", "5", "14,20", "19,50"}));
}

TEST_F(ListTemplates, JournalGroupsByArticleAndTotalsEachKindAtTheEnd) {
  const auto pages = Print(TLista::Movimenti);
  ASSERT_EQ(pages.size(), 2u) << Dump(pages);
  const QStringList &p = pages[0];
  EXPECT_TRUE(Holds(p, {"Giornale movimenti", "Tutti i movimenti", "Data", "Movimento", "Quantità", "Prezzo acq.",
                        "Prezzo ven.", "Valore acq.", "Valore ven."}));
  // Each article under its heading, its movements in date order with the
  // kind written out and signed quantities, and its total.
  EXPECT_TRUE(
      Holds(p, {"977100000000100001", "Corriere dello Sport del 02/12", "Fornitore DIS", "01/12/2026", "Carico", "5",
                "1,10", "1,50", "5,50", "7,50", "01/12/2026", "Vendita", "-2", "1,10", "1,50", "-2,20", "-3,00"}));
  EXPECT_TRUE(Holds(p, {"03/12/2026", "Reso", "-1", "1,10", "1,50", "-1,10", "-1,50", "09/12/2026", "Reso", "-2",
                        "1,10", "1,50", "-2,20", "-3,00", "Totale articolo", "2", "2,20", "3,00"}));
  EXPECT_TRUE(Holds(p, {"Totale articolo", "5", "10,00", "12,50", "Stampato il 09/12/2026", "Pagina 1 di 2"}));
  // The totals of each kind count every movement, not the last article's.
  EXPECT_TRUE(Holds(pages[1], {"Giornale movimenti", "Tutti i movimenti"}));
  EXPECT_TRUE(
      Holds(pages[1], {"Totali per tipo di movimento", "Carichi", "56", "100,80", "139,70", "Resi", "-7", "-11,70",
                       "-16,30", "Vendite", "-22", "-38,90", "-53,40", "Stampato il 09/12/2026", "Pagina 2 di 2"}));

  // A week of one distributor fits one page, totals included.
  TCriteri &c = form_->Logic->selezione.giornale;
  c.da = Day(5);
  c.a = Day(9);
  c.fornitore = QStringLiteral("MEPE");
  const auto week = Print(TLista::Movimenti);
  ASSERT_EQ(week.size(), 1u) << Dump(week);
  EXPECT_TRUE(Holds(week[0], {"Movimenti dal 05/12/2026 al 09/12/2026 - Fornitore MEPE"}));
  EXPECT_TRUE(Holds(week[0], {"Carichi", "0", "0,00", "0,00", "Resi", "-2", "-2,80", "-4,00", "Vendite", "-3", "-8,00",
                              "-10,50", "Stampato il 09/12/2026", "Pagina 1 di 1"}));
  EXPECT_EQ(week[0].count("Giornale movimenti"), 1);
}

TEST_F(ListTemplates, ExpiredListNamesItsDayAndHoldsWhatIsDueAndInStock) {
  form_->Logic->selezione.scadute = Day(9);
  const auto pages = Print(TLista::Scaduti);
  ASSERT_EQ(pages.size(), 1u) << Dump(pages);
  EXPECT_TRUE(Holds(pages[0], {"Giacenze scadute al 09/12/2026",
                               "Riviste con scadenza fino al 09/12/2026 e giacenza diversa da zero"}));
  // Tex is due but has no copies; the album has no return date.
  EXPECT_TRUE(Holds(pages[0], {"977100000000100001", "Corriere dello Sport", "del 02/12", "DIS", "04/12/2026", "2",
                               "2,20", "Totale (articoli scaduti: 1)", "2", "2,20"}));

  form_->Logic->selezione.scadute = Day(10);
  const auto later = Print(TLista::Scaduti);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_TRUE(Holds(later[0], {"Giacenze scadute al 10/12/2026"}));
  EXPECT_TRUE(Holds(later[0], {"977100000000500049", "Settimana Enigmistica", "n. 4900", "MEPE", "10/12/2026", "4",
                               "5,60", "Totale (articoli scaduti: 2)", "6", "7,80"}));
}

TEST_F(ListTemplates, ReturnsListGivesEachDistributorItsPagesTotalAndSignatures) {
  const auto pages = Print(TLista::Resi);
  ASSERT_EQ(pages.size(), 3u) << Dump(pages);
  // Copies returned are positive, the amounts too.
  EXPECT_TRUE(Holds(pages[0], {"Distinta resi", "Tutti i resi"}));
  EXPECT_TRUE(Holds(pages[0], {"Fornitore DIS",
                               "977100000000100001",
                               "Corriere dello Sport",
                               "del 02/12",
                               "03/12/2026",
                               "1",
                               "1,10",
                               "1,10",
                               "977100000000100001",
                               "Corriere dello Sport",
                               "del 02/12",
                               "09/12/2026",
                               "2",
                               "1,10",
                               "2,20",
                               "Totale resi fornitore DIS",
                               "3",
                               "3,30",
                               "Firma rivenditore",
                               "Firma distributore",
                               "Stampato il 09/12/2026",
                               "Pagina 1 di 3"}));
  EXPECT_TRUE(Holds(
      pages[1], {"Fornitore MEPE", "977100000000500049", "Settimana Enigmistica", "n. 4900", "08/12/2026", "2", "1,40",
                 "2,80", "Totale resi fornitore MEPE", "2", "2,80", "Firma rivenditore", "Firma distributore"}));
  EXPECT_TRUE(Holds(pages[2], {"Fornitore SOD", "977100000000400090", "Tex", "n. 790", "05/12/2026", "2", "2,80",
                               "5,60", "Totale resi fornitore SOD", "2", "5,60", "Firma rivenditore",
                               "Firma distributore", "Stampato il 09/12/2026", "Pagina 3 di 3"}));
  // No sale and no load reaches the returns list.
  for (const QStringList &p : pages) EXPECT_FALSE(p.contains("977556677889900000"));
}

// The kept pages of a list (tests/data/lists), written from the pages as
// they stood before the lists were made faster; ORBISCA_WRITE_PAGES writes
// them again. With `digest` a file keeps one digest a page.
void CheckAgainstKept(const std::vector<QStringList> &pages, const QString &name, bool digest) {
  QStringList actual;
  for (size_t i = 0; i < pages.size(); ++i) {
    const QString head = QStringLiteral("--- page %1").arg(i + 1);
    if (digest) {
      const QByteArray bytes = pages[i].join(QLatin1Char('\n')).toUtf8();
      actual << head + QLatin1Char(' ') +
                    QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    } else {
      actual << head << pages[i];
    }
  }
  const QString file = qEnvironmentVariable("ORBISCA_TEST_DATA") + QStringLiteral("/lists/") + name + ".txt";
  if (qEnvironmentVariableIsSet("ORBISCA_WRITE_PAGES")) {
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write((actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return;
  }
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "no kept pages " << file.toStdString();
  const QStringList kept = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_FALSE(actual.isEmpty()) << name.toStdString() << " printed nothing";
  for (qsizetype i = 0; i < std::max(kept.size(), actual.size()); ++i) {
    const QString want = i < kept.size() ? kept[i] : QStringLiteral("(nothing)");
    const QString got = i < actual.size() ? actual[i] : QStringLiteral("(nothing)");
    if (want == got) continue;
    // The page that differs, whole, to see where.
    QString page;
    if (digest) {
      const qsizetype n = std::min(i, qsizetype(pages.size()) - 1);
      page = pages[size_t(n)].join(QLatin1Char('\n'));
    }
    ADD_FAILURE() << name.toStdString() << ": line " << i + 1 << " was\n  " << want.toStdString() << "\nand is\n  "
                  << got.toStdString() << "\n"
                  << page.toStdString();
    return;
  }
}

// Every page of every list on the shop's week, text by text with its place,
// font and colour and line by line, as the pages were before.
TEST_F(ListTemplates, EachListsPagesAreDrawnAsTheyWere) {
  CheckAgainstKept(Drawn(TLista::Giacenze), QStringLiteral("week_giacenze"), false);
  CheckAgainstKept(Drawn(TLista::Movimenti), QStringLiteral("week_movimenti"), false);
  form_->Logic->selezione.scadute = Day(10);
  CheckAgainstKept(Drawn(TLista::Scaduti), QStringLiteral("week_scaduti"), false);
  CheckAgainstKept(Drawn(TLista::Resi), QStringLiteral("week_resi"), false);
  // With criteria on both pages.
  TSelezione &s = form_->Logic->selezione;
  s.giacenze.deposito = TDeposito::No;
  s.giacenze.solo_giacenza = true;
  s.giornale.da = Day(2);
  s.giornale.a = Day(8);
  s.giornale.fornitore = QStringLiteral("MEPE");
  CheckAgainstKept(Drawn(TLista::Giacenze), QStringLiteral("week_giacenze_scelte"), false);
  CheckAgainstKept(Drawn(TLista::Movimenti), QStringLiteral("week_movimenti_scelti"), false);
}

// The same over a generated shop of many pages: page breaks in the middle
// of an article's movements, a distributor's returns over several pages,
// totals carried to the last page.
TEST_F(ListTemplates, EachListsManyPagesAreDrawnAsTheyWere) {
  tools::LargeDatabaseOptions shop;
  shop.stock_rows = 400;
  shop.journal_rows = 4000;
  shop.days = 60;
  shop.first_day = Day(1, 10);
  Generated(shop);
  CheckAgainstKept(Drawn(TLista::Giacenze), QStringLiteral("shop_giacenze"), true);
  CheckAgainstKept(Drawn(TLista::Movimenti), QStringLiteral("shop_movimenti"), true);
  form_->Logic->selezione.scadute = Day(9);
  CheckAgainstKept(Drawn(TLista::Scaduti), QStringLiteral("shop_scaduti"), true);
  CheckAgainstKept(Drawn(TLista::Resi), QStringLiteral("shop_resi"), true);
  TSelezione &s = form_->Logic->selezione;
  s.giacenze.fornitore = QStringLiteral("F3");
  s.giacenze.periodo = QStringLiteral("MEN");
  s.giornale.da = Day(20, 10);
  s.giornale.a = Day(10, 11);
  s.giornale.deposito = TDeposito::Si;
  CheckAgainstKept(Drawn(TLista::Giacenze), QStringLiteral("shop_giacenze_scelte"), true);
  CheckAgainstKept(Drawn(TLista::Movimenti), QStringLiteral("shop_movimenti_scelti"), true);
}

TEST_F(ListTemplates, TheDesignToolWritesTheFilesTheRepositoryKeeps) {
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  const QStringList written = tools::WriteListTemplates(*form_, out.path());
  ASSERT_EQ(written.size(), kListTemplates.size());
  for (const QString &name : kListTemplates) {
    QFile kept(KeptTemplate(name)), made(out.filePath(name));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << name.toStdString();
    ASSERT_TRUE(made.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_TRUE(kept.readAll() == made.readAll())
        << name.toStdString() << " differs from its design: run build/tools/orbisca-mktemplates app/templates";
  }
}

}  // namespace
}  // namespace app::testing
