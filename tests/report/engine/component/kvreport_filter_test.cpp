// Band filters in a whole preparation: a filter names the fields of its
// own band's dataset as a memo does, a Null in a compared field keeps its
// row out or in as the comparison says, and a dataset is left as it was
// found however the preparation ends.
#include <gtest/gtest.h>

#include "tests/platform/vcl/db/memdataset.h"
#include "tests/report/engine/component/report_fixture.h"

namespace {

using namespace report;
using namespace report::testing;
using rtl::Variant;

class BandFilter : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    stock = new testdb::TMemDataSet(&owner);
    stock->SetName(QStringLiteral("Stampa_giacenze"));
    stock->AddColumn(QStringLiteral("Fornitore"), vcl::ftString, 10);
    stock->AddColumn(QStringLiteral("Giacenza"), vcl::ftInteger);
    stock->AddColumn(QStringLiteral("Nome"), vcl::ftString, 20);
    stock->AddRow({Variant(QStringLiteral("DIS1")), Variant(1), Variant(QStringLiteral("Alfa"))});
    stock->AddRow({Variant(QStringLiteral("DIS2")), Variant(3), Variant::Null()});
    stock->AddRow({Variant(QStringLiteral("DIS1")), Variant(5), Variant(QStringLiteral("Beta"))});
    stock->AddRow({Variant(QStringLiteral("DIS3")), Variant::Null(), Variant(QStringLiteral("Alfa"))});
    source = new TkvDBDataSet(&owner);
    source->SetName(QStringLiteral("Righe"));
    source->SetDataSet(stock);
    source->SetFiltered(true);
    TkvPage *page = report->Pages().Page(0);
    page->AddBand(btMasterData, 40, 20)->FormatStr = QStringLiteral("Righe");
    AddMemo(page, 40, 40, 300, 20, QStringLiteral("[Fornitore] [Giacenza]"));
    report->SetShowProgress(false);
  }

  // The rows printed with `filter`, one "|" between two, or the error text.
  std::string Printed(const QString &filter) {
    source->SetFilter(filter);
    const bool done = report->PrepareReport();
    if (!report->ErrorText().isEmpty()) return report->ErrorText().toStdString();
    if (!done) return "annullata";
    QStringList rows;
    for (const QStringList &texts : PageTexts()) rows << texts;
    return rows.join(QLatin1Char('|')).toStdString();
  }

  testdb::TMemDataSet *stock = nullptr;
  TkvDBDataSet *source = nullptr;
};

TEST_F(BandFilter, NamesTheBandsFieldsAsAMemoDoes) {
  const std::string over_two = "DIS2 3|DIS1 5";
  EXPECT_EQ(Printed(QStringLiteral("[Giacenza]>2")), over_two);
  EXPECT_EQ(Printed(QStringLiteral("Giacenza>2")), over_two);
  EXPECT_EQ(Printed(QStringLiteral("\"Giacenza\" > 2")), over_two);
  EXPECT_EQ(Printed(QStringLiteral("Stampa_giacenze.Giacenza > 2")), over_two);
  EXPECT_EQ(Printed(QStringLiteral("[Fornitore]='DIS1'")), "DIS1 1|DIS1 5");
  EXPECT_FALSE(stock->Active());
}

// A Null is empty in a text and zero in a number: its row is simply kept
// out, or in, and every other row prints.
TEST_F(BandFilter, ANullComparesAsEmptyTextOrZero) {
  EXPECT_EQ(Printed(QStringLiteral("Nome = 'Alfa'")), "DIS1 1|DIS3 ");
  EXPECT_EQ(Printed(QStringLiteral("Nome <> 'Alfa'")), "DIS2 3|DIS1 5");
  EXPECT_EQ(Printed(QStringLiteral("Nome = ''")), "DIS2 3");
  EXPECT_EQ(Printed(QStringLiteral("Giacenza > 2")), "DIS2 3|DIS1 5");
  EXPECT_EQ(Printed(QStringLiteral("Giacenza < 2")), "DIS1 1|DIS3 ");
  EXPECT_EQ(Printed(QStringLiteral("Giacenza = 0")), "DIS3 ");
}

// A filter that fails stops the print with its message and leaves the
// dataset as it was: closed when it was closed, on its record when open,
// its controls enabled either way, at every run.
TEST_F(BandFilter, AFailedFilterLeavesTheDatasetAsItWasFound) {
  for (int run = 0; run < 2; ++run) {
    const std::string failed = Printed(QStringLiteral("Sconosciuto > 2"));
    EXPECT_NE(failed.find("Errore nell'espressione del filtro della banda."), std::string::npos) << failed;
    EXPECT_FALSE(stock->Active()) << run;
    EXPECT_FALSE(stock->ControlsDisabled()) << run;
  }
  stock->Open();
  stock->Next();
  stock->Next();
  EXPECT_NE(Printed(QStringLiteral("Giacenza +")).find("filtro della banda"), std::string::npos);
  EXPECT_TRUE(stock->Active());
  EXPECT_FALSE(stock->ControlsDisabled());
  EXPECT_EQ(stock->RecNo(), 3);
  // The same dataset prints again once the filter is right.
  EXPECT_EQ(Printed(QStringLiteral("Giacenza > 4")), "DIS1 5");
  EXPECT_EQ(stock->RecNo(), 3);
}

}  // namespace
