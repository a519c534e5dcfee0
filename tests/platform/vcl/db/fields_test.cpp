// Field objects over a dataset: persistent fields and their binding,
// calculated and lookup fields, validation, and the text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "tests/platform/vcl/db/fixtures.h"

using namespace vcl;
using namespace testdb;

namespace {

// Open binds each persistent field to the column its FieldName names, and the match ignores case,
// since FieldByName("GIACENZA") finds it. Barcode18 gets no field at all, because the table
// already has a persistent field. FieldNo counts columns from 1 in AddColumn order, so Giacenza is
// 2.
TEST(PersistentFields, AreBoundByNameAndNoDefaultFieldsAreMade) {
  TComponent form;
  TMemDataSet table(&form);
  table.AddColumn("Barcode18", ftString, 18);
  table.AddColumn("Giacenza", ftFloat);
  table.AddRow({"977000", 4.0});
  auto *giacenza = new TFloatField(&form);
  // The component name differs from FieldName, and only FieldName is matched against the column.
  giacenza->SetName("GiacenzeGiacenza");
  giacenza->SetFieldName("Giacenza");
  giacenza->SetDataSet(&table);
  table.Open();
  EXPECT_EQ(table.FieldCount(), 1);
  EXPECT_EQ(table.FieldByName("GIACENZA"), giacenza);
  EXPECT_EQ(giacenza->FieldNo(), 2);
  EXPECT_DOUBLE_EQ(giacenza->AsFloat(), 4.0);
  EXPECT_EQ(table.FindField("Barcode18"), nullptr);
  table.Close();
  // Close keeps persistent fields in the list. The delete below is what takes this one out, and
  // FieldCount then drops to 0.
  EXPECT_EQ(table.FieldCount(), 1) << "persistent fields outlive closing";
  delete giacenza;
  EXPECT_EQ(table.FieldCount(), 0);
}

// Open checks every persistent field against its column. A different type or an absent column
// raises EDatabaseError with the messages below and leaves the dataset closed. The field can then
// be changed or detached and Open tried again.
TEST(PersistentFields, AWrongTypeOrAMissingColumnRefusesToOpen) {
  TComponent form;
  TMemDataSet table(&form);
  table.AddColumn("Giacenza", ftString, 10);
  auto *giacenza = new TFloatField(&form);
  giacenza->SetFieldName("Giacenza");
  giacenza->SetDataSet(&table);
  try {
    table.Open();
    // Reached only when Open did not throw.
    FAIL();
  } catch (const rtl::EDatabaseError &e) {
    EXPECT_EQ(e.Message(), "Type mismatch for field 'Giacenza', expecting: Float actual: String");
  }
  // The failed Open left the dataset inactive, so the field can still be renamed before the next
  // try.
  EXPECT_FALSE(table.Active());
  giacenza->SetFieldName("Scorta");
  try {
    table.Open();
    FAIL();
  } catch (const rtl::EDatabaseError &e) {
    EXPECT_EQ(e.Message(), "Field 'Scorta' not found");
  }
  EXPECT_FALSE(table.Active());
  // Detaching the last persistent field lets Open build default fields from the column
  // definitions. That is why the field now has the column's own type, String.
  giacenza->SetDataSet(nullptr);
  table.Open();
  EXPECT_EQ(table.FieldCount(), 1) << "default fields once no persistent ones are left";
  EXPECT_EQ(table.Fields()[0]->DataType(), ftString);
  // Fields can be attached only while the dataset is closed.
  EXPECT_THROW(giacenza->SetDataSet(&table), rtl::EDatabaseError) << "not while open";
}

// Builds a 20-row item table with persistent fields for ID, Name, Qty and Price, plus a calculated
// float Valore_A. OnCalcFields sets Valore_A to Qty times Price for each record the dataset
// computes and counts every call in calcs. The data link asks for five buffers, so the tests run
// against a dataset that holds a window of records.
class Calculated : public ::testing::Test {
 protected:
  void SetUp() override {
    FillItems(ds, 20);
    ds.AddColumn("Valore_A", ftFloat);  // a result column the calculation shadows
    for (const char *name : {"ID", "Name", "Qty", "Price"}) {
      // CreateField takes its type and size from the column definition. SetDataSet makes the field
      // persistent, so Open creates no default fields.
      TField *f = ds.FieldDefs().Find(name)->CreateField(&form);
      f->SetDataSet(&ds);
    }
    valore = new TFloatField(&form);
    valore->SetFieldName("Valore_A");
    valore->SetFieldKind(fkCalculated);
    valore->SetDataSet(&ds);
    // The handler reads Qty and Price of the record being calculated, not of the cursor's record,
    // so every record in the window gets its own product.
    ds.OnCalcFields = [this](TDataSet *d) {
      ++calcs;
      valore->SetAsFloat(d->FieldByName("Qty")->AsInteger() * d->FieldByName("Price")->AsFloat());
    };
    source.SetDataSet(&ds);
    link.SetDataSource(&source);
    link.SetBufferCount(5);
    ds.Open();
  }
  TComponent form;
  TMemDataSet ds{&form};
  TFloatField *valore = nullptr;
  TDataSource source;
  RecordingLink link;
  int calcs = 0;
};

// The expected value at ID i is i*10*i*1.5. For ID 2 that is 2*10*2*1.5 = 60.
TEST_F(Calculated, AreRecomputedOnEveryScrollAndWhileEditing) {
  for (int i = 1; i <= 20; ++i) {
    ASSERT_DOUBLE_EQ(valore->AsFloat(), i * 10 * i * 1.5) << "at ID " << i;
    ds.Next();
  }
  ds.First();
  // The count is reset after First, so only the work done by Last is measured.
  calcs = 0;
  ds.Last();
  // Moving from the first to the last record refills the link's window of five buffers. The test
  // therefore expects at least five calculations.
  EXPECT_GE(calcs, 5) << "each record fetched into the window is calculated";
  ds.Edit();
  ds.FieldByName("Qty")->SetAsInteger(2);
  // In edit state the calculation runs again as soon as Qty changes. On the last record the
  // expected factor is 30.0, so Qty 2 gives 60.
  EXPECT_DOUBLE_EQ(valore->AsFloat(), 2 * 30.0);
}

// A calculated value exists only in the record buffer. Post stores Qty but leaves the Valore_A
// column null. Edit computes the field without setting Modified, and outside the calculation the
// field refuses a direct assignment.
TEST_F(Calculated, AreNeverWrittenBackNorMarkTheRecordModified) {
  ds.Edit();
  EXPECT_FALSE(ds.Modified()) << "computing calculated fields is not a change";
  ds.FieldByName("Qty")->SetAsInteger(3);
  ds.Post();
  EXPECT_TRUE(ds.StoredValue(0, "Valore_A").IsNull());
  EXPECT_EQ(ds.StoredValue(0, "Qty").AsInteger(), 3);
  // After Post the dataset is back in browse state, where assigning any field raises
  // EDatabaseError.
  EXPECT_THROW(valore->SetAsFloat(1), rtl::EDatabaseError) << "browse state";
  EXPECT_FALSE(valore->CanModify());
}

// The setter calls OnValidate first, with the field already showing the new value while the stored
// row still holds the old one. OnChange follows. An exception from OnValidate leaves the setter:
// the value falls back to the old one and the record stays unmodified.
TEST(Validation, OnValidateSeesTheNewValueAndCanRefuseIt) {
  TMemDataSet ds;
  FillItems(ds, 3);
  ds.Open();
  TField *qty = ds.FieldByName("Qty");
  QStringList log;
  qty->OnValidate = [&](TField *f) {
    // The log holds both the field's value and the stored row-0 Qty. This shows the handler sees
    // the new value before it is written.
    log << QStringLiteral("validate %1 (stored %2)").arg(f->AsInteger()).arg(ds.StoredValue(0, "Qty").AsInteger());
    if (f->AsInteger() < 0) throw rtl::EDatabaseError("Quantity below zero");
  };
  qty->OnChange = [&](TField *f) { log << QStringLiteral("change %1").arg(f->AsInteger()); };
  ds.Edit();
  qty->SetAsInteger(12);
  EXPECT_EQ(log, QStringList({"validate 12 (stored 10)", "change 12"}));
  // Cancel drops the 12, so the next Edit starts again from the stored 10.
  ds.Cancel();
  ds.Edit();
  log.clear();
  EXPECT_THROW(qty->SetAsInteger(-1), rtl::EDatabaseError);
  EXPECT_EQ(log, QStringList({"validate -1 (stored 10)"}));
  EXPECT_EQ(qty->AsInteger(), 10) << "a refused value is not stored";
  EXPECT_FALSE(ds.Modified());
  // Without a validator the 11 is accepted. OldValue keeps 10, the value before the edit, until
  // the record is posted or cancelled.
  qty->OnValidate = nullptr;
  qty->SetAsInteger(11);
  EXPECT_EQ(qty->OldValue().AsInteger(), 10) << "the value before the edit";
  EXPECT_EQ(qty->AsInteger(), 11);
  EXPECT_TRUE(ds.Modified());
}

TEST(FieldText, NumbersFormatThroughDisplayAndEditFormats) {
  // Every expected text below depends on these settings: a comma for decimals and a dot for
  // thousands.
  rtl::FormatSettingsGuard italian(rtl::ItalianFormatSettings());
  TMemDataSet ds;
  ds.AddColumn("Price", ftFloat);
  ds.AddColumn("Cost", ftCurrency);
  ds.AddColumn("Qty", ftSmallint);
  ds.AddRow({1234.5, 1234.5, 7});
  ds.Open();
  auto *price = static_cast<TFloatField *>(ds.FieldByName("Price"));
  // With no DisplayFormat the value prints without grouping, as 1234,5.
  EXPECT_EQ(price->DisplayText(), "1234,5");
  price->SetDisplayFormat("#,##0.00");
  price->SetEditFormat("0.##");
  // "#,##0.00" groups thousands and pads to two decimals, so 1234.5 becomes 1.234,50. The edit
  // format "0.##" drops the trailing zero and gives 1234,5.
  EXPECT_EQ(price->DisplayText(), "1.234,50");
  EXPECT_EQ(price->Text(), "1234,5");
  EXPECT_EQ(price->Alignment(), taRightJustify);
  // A currency field adds the currency sign after the grouped amount.
  EXPECT_EQ(ds.FieldByName("Cost")->DisplayText(), "1.234,50 €");
  ds.Edit();
  try {
    price->SetAsString("12x");
    FAIL();
  } catch (const rtl::EDatabaseError &e) {
    EXPECT_EQ(e.Message(), "'12x' non è un numero valido per il campo 'Price'");
  }
  price->SetText("2,25");
  EXPECT_DOUBLE_EQ(price->AsFloat(), 2.25);
  // Empty text makes the field null, and a null field displays as empty text.
  price->SetText("");
  EXPECT_TRUE(price->IsNull());
  EXPECT_EQ(price->DisplayText(), "");
  TField *qty = ds.FieldByName("Qty");
  try {
    // 40000 is above 32767, the largest smallint, so the value is refused and the 7 is kept.
    qty->SetAsInteger(40000);
    FAIL();
  } catch (const rtl::EDatabaseError &e) {
    EXPECT_EQ(e.Message(), "40000 non è un valore valido per il campo 'Qty'. I valori ammessi vanno da -32768 a 32767");
  }
  EXPECT_EQ(qty->AsInteger(), 7);
  price->SetAsFloat(2.5);
  // NaN and both infinities are refused, whether they come as a double or wrapped in a Variant.
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    EXPECT_THROW(price->SetAsFloat(bad), rtl::EDatabaseError);
    EXPECT_THROW(price->SetValue(rtl::Variant(bad)), rtl::EDatabaseError);
  }
  EXPECT_EQ(price->AsFloat(), 2.5) << "a value that is no number leaves the stored one";
  // OnGetText replaces both text forms. The display flag is true for DisplayText and false for
  // Text, so " pz" appears only when displayed.
  qty->OnGetText = [](TField *f, QString &text, bool display) {
    text = display ? QStringLiteral("%1 pz").arg(f->AsInteger()) : f->AsString();
  };
  EXPECT_EQ(qty->DisplayText(), "7 pz");
  EXPECT_EQ(qty->Text(), "7");
}

TEST(FieldText, DatesBooleansAndStrings) {
  rtl::FormatSettingsGuard italian(rtl::ItalianFormatSettings());
  TMemDataSet ds;
  ds.AddColumn("When", ftDateTime);
  ds.AddColumn("Day", ftDate);
  ds.AddColumn("CD", ftBoolean);
  ds.AddColumn("Title", ftString, 5);
  ds.AddRow({rtl::Variant::FromDate(rtl::EncodeDateTime(2004, 12, 31, 8, 5, 9, 0)),
             rtl::Variant::FromDate(rtl::EncodeDate(2004, 3, 1)), true, "Abc"});
  ds.Open();
  TField *when = ds.FieldByName("When");
  // The default datetime text is dd/mm/yyyy followed by hh:nn:ss, with zero padding.
  EXPECT_EQ(when->DisplayText(), "31/12/2004 08:05:09");
  EXPECT_EQ(ds.FieldByName("Day")->DisplayText(), "01/03/2004");
  // This DisplayFormat has no time part, so the time no longer shows.
  static_cast<TDateTimeField *>(when)->SetDisplayFormat("yyyy-mm-dd");
  EXPECT_EQ(when->DisplayText(), "2004-12-31");
  auto *cd = static_cast<TBooleanField *>(ds.FieldByName("CD"));
  EXPECT_EQ(cd->DisplayText(), "True");
  // DisplayValues holds the true text and the false text, separated by a semicolon. AsString then
  // gives the first of them for true.
  cd->SetDisplayValues("Si;No");
  EXPECT_EQ(cd->AsString(), "Si");
  ds.Edit();
  // The lowercase "n" is accepted as false. "forse" matches neither text and is refused.
  cd->SetAsString("n");
  EXPECT_FALSE(cd->AsBoolean());
  try {
    cd->SetAsString("forse");
    FAIL();
  } catch (const rtl::EDatabaseError &e) {
    EXPECT_EQ(e.Message(), "'forse' non è un valore valido (Sì o No) per il campo 'CD'");
  }
  TField *day = ds.FieldByName("Day");
  // An ftDate field keeps only the day. 23:00 on 31 December 2006 reads back as that day's date
  // alone.
  day->SetAsDateTime(rtl::EncodeDateTime(2006, 12, 31, 23, 0, 0, 0));
  EXPECT_DOUBLE_EQ(day->AsDateTime(), rtl::EncodeDate(2006, 12, 31)) << "a date keeps no time";
  try {
    // February has no 31st, so parsing fails.
    day->SetAsString("31/02/2026");
    FAIL();
  } catch (const rtl::EDatabaseError &e) {
    EXPECT_EQ(e.Message(), "'31/02/2026' non è una data valida per il campo 'Day'");
  }
  TField *title = ds.FieldByName("Title");
  title->SetAsString("");
  EXPECT_TRUE(title->IsNull()) << "an empty text is null";
  title->SetAsString("Abcde");
  // A text longer than the column is refused, naming the field, and the
  // value stays: nothing is cut without a word, whichever way it arrives.
  for (const std::function<void()> &too_long : std::initializer_list<std::function<void()>>{
           [&] { title->SetAsString("Abcdefgh"); }, [&] { title->SetText("Abcdef"); },
           [&] { title->SetValue(rtl::Variant(QStringLiteral("Ωmega Łódź"))); }, [&] { title->SetAsFloat(123.456); }}) {
    // Each of the four setters is tried in turn, so a too-long text is refused whichever way it
    // arrives.
    try {
      too_long();
      ADD_FAILURE() << "a text longer than its field was taken: " << title->AsString().toStdString();
    } catch (const rtl::EDatabaseError &e) {
      EXPECT_EQ(e.Message(), "Il testo è più lungo di quanto il campo «Title» ammette: scriverne uno più corto.");
    }
    EXPECT_EQ(title->AsString(), "Abcde");
  }
  // "Łódź" is four characters within Title's limit of five, although UTF-8 needs more than five
  // bytes for it.
  title->SetAsString("Łódź");
  EXPECT_EQ(title->AsString(), "Łódź") << "characters are counted, not bytes";
  // Text that is no number raises EConvertError here, not EDatabaseError.
  EXPECT_THROW(title->AsInteger(), rtl::EConvertError);
}

// For each stock record the lookup field finds the periodo row whose Periodo equals the record's
// own Periodo and shows that row's Descrizione. Key "X" matches no row, so the field is null.
// Periodo's cursor is expected to stay on its first row throughout.
TEST(LookupFields, ShowTheLookupDatasetsValueWithoutMovingIt) {
  TComponent form;
  TMemDataSet periodo(&form);
  periodo.AddColumn("Periodo", ftString, 2);
  periodo.AddColumn("Descrizione", ftString, 20);
  periodo.AddRow({"S", "Settimanale"});
  periodo.AddRow({"M", "Mensile"});
  periodo.Open();
  TMemDataSet stock(&form);
  stock.AddColumn("Testata", ftString, 20);
  stock.AddColumn("Periodo", ftString, 2);
  stock.AddRow({"Uno", "M"});
  stock.AddRow({"Due", "S"});
  stock.AddRow({"Tre", "X"});
  for (const char *name : {"Testata", "Periodo"}) stock.FieldDefs().Find(name)->CreateField(&form)->SetDataSet(&stock);
  auto *desc = new TStringField(&form);
  desc->SetFieldName("PeriodoDesc");
  desc->SetFieldKind(fkLookup);
  desc->SetLookupDataSet(&periodo);
  desc->SetKeyFields("Periodo");
  desc->SetLookupKeyFields("Periodo");
  desc->SetLookupResultField("Descrizione");
  desc->SetDataSet(&stock);
  stock.Open();
  EXPECT_EQ(desc->AsString(), "Mensile");
  stock.Next();
  EXPECT_EQ(desc->AsString(), "Settimanale");
  stock.Next();
  EXPECT_TRUE(desc->IsNull());
  EXPECT_EQ(periodo.FieldByName("Periodo")->AsString(), "S") << "the lookup dataset stays put";

  // A lookup dataset being edited is neither posted nor cancelled by
  // another dataset's scrolling.
  periodo.Edit();
  periodo.FieldByName("Descrizione")->SetAsString("Ogni settimana");
  stock.First();
  EXPECT_EQ(periodo.State(), dsEdit);
  EXPECT_EQ(periodo.FieldByName("Descrizione")->AsString(), "Ogni settimana");
  EXPECT_EQ(periodo.StoredValue(0, "Descrizione").AsString(), "Settimanale");
  // While periodo is in edit state, its own Lookup returns null and does not move off the edited
  // record.
  EXPECT_TRUE(periodo.Lookup("Periodo", "M", "Descrizione").IsNull());
  periodo.Post();
  stock.Next();
  // After Post, the next stock record ("Due", key S) shows the posted description.
  EXPECT_EQ(desc->AsString(), "Ogni settimana");
}

}  // namespace

namespace {

// A memo displays "(Memo)" while null and "(MEMO)" once it holds text, while Text gives the
// content itself. A blob loaded from a stream saves back byte for byte.
TEST(BlobFields, MemoAndBlobValuesWithAndWithoutADatasetStream) {
  TMemDataSet ds;
  ds.AddColumn("Note", ftMemo);
  ds.AddColumn("Data", ftBlob);
  ds.AddRow({rtl::Variant(), rtl::Variant()});
  ds.Open();
  auto *note = static_cast<TMemoField *>(ds.FieldByName("Note"));
  auto *data = static_cast<TBlobField *>(ds.FieldByName("Data"));
  EXPECT_EQ(note->DisplayText(), "(Memo)");
  ds.Edit();
  note->SetAsString("prima riga\r\nseconda: €");
  EXPECT_EQ(note->DisplayText(), "(MEMO)");
  EXPECT_EQ(note->Text(), "prima riga\r\nseconda: €");
  rtl::TMemoryStream in;
  // The explicit length keeps the zero byte, which would otherwise end the QByteArray.
  in.SetBytes(QByteArray("\x00\x01\xFF", 3));
  data->LoadFromStream(&in);
  ds.Post();
  EXPECT_EQ(data->BlobSize(), 3);
  rtl::TMemoryStream out;
  data->SaveToStream(&out);
  EXPECT_EQ(out.Bytes(), QByteArray("\x00\x01\xFF", 3));
  // The memo's last character is €, which Windows-1252 encodes as the single byte 0x80.
  EXPECT_EQ(note->AsBytes().at(note->AsBytes().size() - 1), '\x80') << "memo bytes are Windows-1252";
}

// A dataset that serves one blob column through streams, as the engine
// table does.
class StreamedBlobs : public TMemDataSet {
 public:
  // One blob shared by every record. streams counts the calls to CreateBlobStream.
  QByteArray stored = "from the stream";
  int streams = 0;
  // Each stream is a memory stream that starts with stored's bytes, unless opened for writing. Its
  // destructor copies its bytes back into stored, so a write reaches stored only when the field
  // frees the stream.
  std::unique_ptr<rtl::TStream> CreateBlobStream(TField *, TBlobStreamMode mode) override {
    ++streams;
    class Stream : public rtl::TMemoryStream {
     public:
      explicit Stream(QByteArray *target) : target_(target) {}
      ~Stream() override { *target_ = Bytes(); }

     private:
      QByteArray *target_;
    };
    auto s = std::make_unique<Stream>(&stored);
    // A write stream starts empty, so new bytes replace the old ones instead of being added to
    // them.
    if (mode != bmWrite) s->SetBytes(stored);
    return s;
  }
};

// One read opens a stream and one write opens another, so streams ends at 2. The new bytes are in
// stored, which shows the write stream was already destroyed.
TEST(BlobFields, ADatasetStreamIsUsedWhenOffered) {
  StreamedBlobs ds;
  ds.AddColumn("Data", ftBlob);
  ds.AddRow({rtl::Variant()});
  ds.Open();
  auto *data = static_cast<TBlobField *>(ds.FieldByName("Data"));
  EXPECT_EQ(data->AsBytes(), QByteArray("from the stream"));
  ds.Edit();
  data->SetAsBytes("new");
  EXPECT_EQ(ds.stored, QByteArray("new"));
  EXPECT_EQ(ds.streams, 2);
}

// With the cache on, all six stock records share key "M". After the first lookup, no further fetch
// from periodo is expected.
TEST(LookupFields, TheCacheAsksTheLookupDatasetOncePerKey) {
  TComponent form;
  TMemDataSet periodo(&form);
  periodo.AddColumn("Periodo", ftString, 2);
  periodo.AddColumn("Descrizione", ftString, 20);
  periodo.AddRow({"M", "Mensile"});
  periodo.Open();
  TMemDataSet stock(&form);
  stock.AddColumn("Periodo", ftString, 2);
  for (int i = 0; i < 6; ++i) stock.AddRow({"M"});
  stock.FieldDefs().Find("Periodo")->CreateField(&form)->SetDataSet(&stock);
  auto *desc = new TStringField(&form);
  desc->SetFieldName("PeriodoDesc");
  desc->SetFieldKind(fkLookup);
  desc->SetLookupDataSet(&periodo);
  desc->SetKeyFields("Periodo");
  desc->SetLookupKeyFields("Periodo");
  desc->SetLookupResultField("Descrizione");
  desc->SetLookupCache(true);
  desc->SetDataSet(&stock);
  stock.Open();
  // The count is taken after Open, so the fetches made for the first record are excluded.
  const int reads = periodo.fetch_count;
  while (!stock.Eof()) {
    EXPECT_EQ(desc->AsString(), "Mensile");
    stock.Next();
  }
  EXPECT_EQ(periodo.fetch_count, reads) << "served from the cache after the first record";
}

}  // namespace
