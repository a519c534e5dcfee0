// Editing through the table as the registration pages do: the posted row
// stays current with what the engine filled in, only changed columns reach
// the engine, empty text is Null, and a row deleted elsewhere is no error.
#include "tests/dao/dao_fixture.h"

namespace dao::testing {
namespace {

using TableEdit = DaoDb;

void GoToCode(TVuDaoTable *t, const QString &code) { ASSERT_TRUE(t->Locate(QStringLiteral("Barcode18"), code, {})); }

TEST_F(TableEdit, AnAppendedJournalRowIsCurrentWithItsNewNumber) {
  TVuDaoTable *journal = Table(QStringLiteral("Giornale"));
  journal->SetSortedBy({"[Progressivo] ASC"});
  journal->Open();
  journal->Append();
  journal->FieldByName(QStringLiteral("Data"))->SetAsDateTime(rtl::EncodeDate(2005, 1, 3));
  journal->FieldByName(QStringLiteral("Barcode18"))->SetAsString(QStringLiteral("977556677889900000"));
  journal->FieldByName(QStringLiteral("Quantita"))->SetAsFloat(-2.5);
  journal->FieldByName(QStringLiteral("Tipo"))->SetAsString(QStringLiteral("S"));
  journal->FieldByName(QStringLiteral("Prezzo_V"))->SetAsFloat(2.5);
  journal->Post();
  EXPECT_EQ(journal->State(), vcl::dsBrowse);
  EXPECT_EQ(journal->FieldByName(QStringLiteral("Progressivo"))->AsInteger(), 5);
  EXPECT_EQ(journal->FieldByName(QStringLiteral("Tipo"))->AsString(), QStringLiteral("S"));
  EXPECT_DOUBLE_EQ(journal->FieldByName(QStringLiteral("Quantita"))->AsFloat(), -2.5);
  EXPECT_EQ(journal->FieldByName(QStringLiteral("Data"))->AsDateTime(), rtl::EncodeDate(2005, 1, 3));
  EXPECT_EQ(journal->RecordCount(), 5);
  // Columns left alone take the engine's default.
  EXPECT_DOUBLE_EQ(
      EngineValue(QStringLiteral("SELECT * FROM Giornale WHERE Progressivo = 5"), QStringLiteral("Prezzo_A"))
          .AsDouble(),
      0);

  // A second one follows it; the first is still there behind it.
  journal->Append();
  journal->FieldByName(QStringLiteral("Tipo"))->SetAsString(QStringLiteral("C"));
  journal->Post();
  EXPECT_EQ(journal->FieldByName(QStringLiteral("Progressivo"))->AsInteger(), 6);
  journal->Prior();
  EXPECT_EQ(journal->FieldByName(QStringLiteral("Progressivo"))->AsInteger(), 5);
}

TEST_F(TableEdit, OnlyChangedColumnsAreWrittenAndEmptyTextIsNull) {
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"));
  stock->Open();
  ASSERT_TRUE(stock->Locate(QStringLiteral("Barcode18"), QStringLiteral("977112233445501234"), 0));
  stock->Edit();
  // Another user changes a column this edit does not touch.
  database_->DaoDatabase()->Execute(
      QStringLiteral("UPDATE Giacenza SET Fornitore = \"ALTRO\" WHERE Barcode18 = \"977112233445501234\""));
  stock->FieldByName(QStringLiteral("Giacenza"))->SetAsFloat(12);
  stock->FieldByName(QStringLiteral("Descrizione"))->SetAsString(QString());
  stock->Post();
  const QString row = QStringLiteral("SELECT * FROM Giacenza WHERE Barcode18 = \"977112233445501234\"");
  EXPECT_EQ(EngineValue(row, QStringLiteral("Fornitore")).AsString(), QStringLiteral("ALTRO"));
  EXPECT_DOUBLE_EQ(EngineValue(row, QStringLiteral("Giacenza")).AsDouble(), 12);
  EXPECT_TRUE(EngineValue(row, QStringLiteral("Descrizione")).IsNull());
  EXPECT_EQ(stock->FieldByName(QStringLiteral("Fornitore"))->AsString(), QStringLiteral("ALTRO"));
  EXPECT_TRUE(stock->FieldByName(QStringLiteral("Descrizione"))->IsNull());
}

// A row's values are its own however few of them were looked at before an
// edit: the old values, a cancel and a post of one column leave the others
// (numbers, dates, texts) as the file has them.
TEST_F(TableEdit, ValuesNotLookedAtBeforeAnEditStayTheRowsOwn) {
  TVuDaoTable *journal = Table(QStringLiteral("Giornale"));
  journal->SetSortedBy({"[Progressivo] ASC"});
  journal->Open();
  journal->Next();  // the second row: 977556677889900000, 5 at 2,5 bought at 2
  journal->Edit();
  journal->FieldByName(QStringLiteral("Quantita"))->SetAsFloat(7);
  EXPECT_DOUBLE_EQ(journal->FieldByName(QStringLiteral("Quantita"))->OldValue().AsDouble(), 5);
  EXPECT_DOUBLE_EQ(journal->FieldByName(QStringLiteral("Prezzo_A"))->OldValue().AsDouble(), 2);
  journal->Cancel();
  EXPECT_DOUBLE_EQ(journal->FieldByName(QStringLiteral("Quantita"))->AsFloat(), 5);
  journal->Edit();
  journal->FieldByName(QStringLiteral("Tipo"))->SetAsString(QStringLiteral("R"));
  journal->Post();
  const QString row = QStringLiteral("SELECT * FROM Giornale WHERE Progressivo = 2");
  EXPECT_EQ(EngineValue(row, QStringLiteral("Tipo")).AsString(), QStringLiteral("R"));
  EXPECT_DOUBLE_EQ(EngineValue(row, QStringLiteral("Quantita")).AsDouble(), 5);
  EXPECT_DOUBLE_EQ(EngineValue(row, QStringLiteral("Prezzo_V")).AsDouble(), 2.5);
  EXPECT_EQ(EngineValue(row, QStringLiteral("Data")).AsDateTime(), rtl::EncodeDate(2004, 12, 31));
  EXPECT_EQ(journal->FieldByName(QStringLiteral("Barcode18"))->AsString(), QStringLiteral("977556677889900000"));
  EXPECT_EQ(journal->FieldByName(QStringLiteral("Data"))->AsDateTime(), rtl::EncodeDate(2004, 12, 31));
  EXPECT_DOUBLE_EQ(journal->FieldByName(QStringLiteral("Prezzo_A"))->AsFloat(), 2);
}

// Each kind of value a row gives as it came from the file, as its field's
// value and as a Null; an edit's value and Null replace it, a cancel
// brings it back, and the next row's values are that row's own.
TEST_F(TableEdit, ReadValuesFollowEditsAndNullsOfEachKind) {
  database_->DaoDatabase()->Execute(
      QStringLiteral("CREATE TABLE Tipi (Id LONG, Numero DOUBLE, Intero LONG, Prezzo CURRENCY, Quando DATETIME, "
                     "Vero YESNO, Testo TEXT(20))"));
  const rtl::TDateTime evening = rtl::EncodeDate(2025, 1, 1) + 0.75;
  const struct {
    rtl::Variant number, whole, price, when, yes, text;
  } rows[] = {
      {rtl::Variant(0.1), rtl::Variant(7), rtl::Variant(1.5), rtl::Variant::FromDate(evening), rtl::Variant(true),
       rtl::Variant("AVATAR")},
      {rtl::Variant(-0.000123), rtl::Variant(-2147483647), rtl::Variant(-99999.99),
       rtl::Variant::FromDate(rtl::EncodeDate(1899, 12, 30)), rtl::Variant(false), rtl::Variant("")},
      {rtl::Variant::Null(), rtl::Variant::Null(), rtl::Variant::Null(), rtl::Variant::Null(), rtl::Variant::Null(),
       rtl::Variant::Null()},
      {rtl::Variant(1e300), rtl::Variant(0), rtl::Variant(0.0), rtl::Variant::FromDate(rtl::EncodeDate(1, 1, 1)),
       rtl::Variant(true), rtl::Variant("0")},
  };
  {
    auto rs = database_->DaoDatabase()->OpenRecordset(QStringLiteral("Tipi"), jet::dbOpenDynaset);
    int id = 0;
    for (const auto &r : rows) {
      rs->AddNew();
      rs->Fields(QStringLiteral("Id")).SetValue(++id);
      rs->Fields(QStringLiteral("Numero")).SetValue(r.number);
      rs->Fields(QStringLiteral("Intero")).SetValue(r.whole);
      rs->Fields(QStringLiteral("Prezzo")).SetValue(r.price);
      rs->Fields(QStringLiteral("Quando")).SetValue(r.when);
      rs->Fields(QStringLiteral("Vero")).SetValue(r.yes);
      rs->Fields(QStringLiteral("Testo")).SetValue(r.text);
      rs->Update();
    }
  }
  database_->RefreshDefinitions();
  TVuDaoTable *kinds = Table(QStringLiteral("Tipi"));
  kinds->SetSortedBy({"[Id] ASC"});
  kinds->Open();
  const QStringList names{"Numero", "Intero", "Prezzo", "Quando", "Vero", "Testo"};
  // What each field gives of a value as the file has it: a Yes/No column
  // keeps no Null, an empty text is none.
  auto expected = [&](const rtl::Variant &v, const QString &name) -> rtl::Variant {
    if (name == QLatin1String("Vero")) return rtl::Variant(!v.IsNull() && v.AsBoolean());
    if (v.IsNull() || (v.Type() == rtl::VarType::String && v.AsString().isEmpty())) return rtl::Variant::Null();
    return v;
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(kinds->RecNo());
    const rtl::Variant values[] = {r.number, r.whole, r.price, r.when, r.yes, r.text};
    for (int i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i].toStdString());
      vcl::TField *f = kinds->FieldByName(names[i]);
      const rtl::Variant want = expected(values[i], names[i]);
      // Asked first whether it is Null, then for the value, then again.
      EXPECT_EQ(f->IsNull(), want.IsNull());
      EXPECT_EQ(f->AsVariant(), want);
      EXPECT_EQ(f->AsVariant(), want);
    }
    kinds->Edit();
    kinds->FieldByName(QStringLiteral("Numero"))->SetAsFloat(2.25);
    kinds->FieldByName(QStringLiteral("Intero"))->Clear();
    kinds->FieldByName(QStringLiteral("Quando"))->SetAsDateTime(rtl::EncodeDate(2004, 12, 31));
    EXPECT_EQ(kinds->FieldByName(QStringLiteral("Numero"))->AsVariant(), rtl::Variant(2.25));
    EXPECT_TRUE(kinds->FieldByName(QStringLiteral("Intero"))->IsNull());
    EXPECT_EQ(kinds->FieldByName(QStringLiteral("Quando"))->AsDateTime(), rtl::EncodeDate(2004, 12, 31));
    EXPECT_EQ(kinds->FieldByName(QStringLiteral("Numero"))->OldValue(), expected(r.number, QStringLiteral("Numero")));
    kinds->Cancel();
    EXPECT_EQ(kinds->FieldByName(QStringLiteral("Numero"))->AsVariant(), expected(r.number, QStringLiteral("Numero")));
    EXPECT_EQ(kinds->FieldByName(QStringLiteral("Intero"))->AsVariant(), expected(r.whole, QStringLiteral("Intero")));
    EXPECT_EQ(kinds->FieldByName(QStringLiteral("Quando"))->AsVariant(), expected(r.when, QStringLiteral("Quando")));
    kinds->Next();
  }
  EXPECT_TRUE(kinds->Eof());
  // A copy of the rows, as the lists read them, gives the same, forwards
  // and back.
  TVuDaoTable *copy = Table(QStringLiteral("Tipi"), jet::dbOpenSnapshot);
  copy->SetSortedBy({"[Id] ASC"});
  copy->Open();
  for (const bool forwards : {true, false}) {
    for (int k = 0; k < static_cast<int>(std::size(rows)); ++k) {
      const auto &r = rows[forwards ? k : std::size(rows) - 1 - k];
      SCOPED_TRACE(copy->RecNo());
      const rtl::Variant values[] = {r.number, r.whole, r.price, r.when, r.yes, r.text};
      for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(copy->FieldByName(names[i])->IsNull(), expected(values[i], names[i]).IsNull());
        EXPECT_EQ(copy->FieldByName(names[i])->AsVariant(), expected(values[i], names[i]));
      }
      if (forwards)
        copy->Next();
      else
        copy->Prior();
    }
    if (forwards) copy->Last();
  }
  // A posted Null reads as Null from the row the engine gives back.
  kinds->First();
  kinds->Edit();
  kinds->FieldByName(QStringLiteral("Numero"))->Clear();
  kinds->Post();
  EXPECT_TRUE(kinds->FieldByName(QStringLiteral("Numero"))->IsNull());
  EXPECT_EQ(kinds->FieldByName(QStringLiteral("Intero"))->AsInteger(), 7);
}

TEST_F(TableEdit, AFailedPostKeepsTheTypedValuesAndWritesNothing) {
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"));
  stock->Open();
  ASSERT_TRUE(stock->Locate(QStringLiteral("Barcode18"), QStringLiteral("9771234567891"), 0));
  stock->Edit();
  stock->FieldByName(QStringLiteral("Giacenza"))->SetAsFloat(7);
  stock->FieldByName(QStringLiteral("Barcode18"))->SetAsString(QStringLiteral("977556677889900000"));  // taken
  EXPECT_THROW(stock->Post(), rtl::Exception);
  EXPECT_EQ(stock->State(), vcl::dsEdit);
  EXPECT_DOUBLE_EQ(stock->FieldByName(QStringLiteral("Giacenza"))->AsFloat(), 7);
  const QString row = QStringLiteral("SELECT * FROM Giacenza WHERE Barcode18 = \"9771234567891\"");
  EXPECT_DOUBLE_EQ(EngineValue(row, QStringLiteral("Giacenza")).AsDouble(), 0);
  // Putting the code back lets the same edit through.
  stock->FieldByName(QStringLiteral("Barcode18"))->SetAsString(QStringLiteral("9771234567891"));
  stock->Post();
  EXPECT_DOUBLE_EQ(EngineValue(row, QStringLiteral("Giacenza")).AsDouble(), 7);
}

TEST_F(TableEdit, DeletingARowAlreadyDeletedElsewhereIsSilent) {
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"));
  stock->SetSortedBy({"[Barcode18] ASC"});
  stock->Open();
  ASSERT_TRUE(stock->Locate(QStringLiteral("Barcode18"), QStringLiteral("9771234567890"), 0));
  database_->DaoDatabase()->Execute(QStringLiteral("DELETE FROM Giacenza WHERE Barcode18 = \"9771234567890\""));
  EXPECT_NO_THROW(stock->Delete());
  EXPECT_EQ(stock->State(), vcl::dsBrowse);
  EXPECT_EQ(stock->FieldByName(QStringLiteral("Barcode18"))->AsString(), QStringLiteral("9771234567891"));

  // An ordinary delete shows the neighbouring row too.
  stock->Delete();
  EXPECT_FALSE(stock->IsEmpty());
  EXPECT_EQ(stock->RecordCount(), 3);
  EXPECT_TRUE(EngineValue(QStringLiteral("SELECT * FROM Giacenza WHERE Barcode18 = \"9771234567891\""),
                          QStringLiteral("Testata"))
                  .IsEmpty());
}

TEST_F(TableEdit, NewRowsShowEngineDefaultsWithoutWritingThem) {
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"));
  stock->Open();
  int new_records = 0;
  stock->OnNewRecord = [&](vcl::TDataSet *) { ++new_records; };
  stock->Append();
  EXPECT_EQ(new_records, 1);
  stock->FieldByName(QStringLiteral("Barcode18"))->SetAsString(QStringLiteral("9770000000001"));
  stock->FieldByName(QStringLiteral("CD"))->SetAsBoolean(true);
  stock->Post();
  EXPECT_TRUE(stock->FieldByName(QStringLiteral("CD"))->AsBoolean());
  EXPECT_EQ(stock->RecordCount(), 6);
  stock->Append();
  stock->Cancel();
  EXPECT_EQ(stock->RecordCount(), 6);
  EXPECT_EQ(stock->FieldByName(QStringLiteral("Barcode18"))->AsString(), QStringLiteral("9770000000001"));
}

// A file kept in the OEM set: "à" is the byte 0x85 there, which the
// engine hands over as the ANSI "…".
TEST_F(TableEdit, TranslationReadsAndWritesTextFieldsInTheOemSet) {
  database_->DaoDatabase()->Execute(
      QStringLiteral("UPDATE Giacenza SET Testata = 'Citt\u2026' WHERE Barcode18 = '9771234567890'"));
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"));
  stock->SetTranslation(true);
  stock->Open();
  GoToCode(stock, QStringLiteral("9771234567890"));
  EXPECT_EQ(stock->FieldByName(QStringLiteral("Testata"))->AsString(), QStringLiteral("Città"));
  EXPECT_EQ(stock->FieldByName(QStringLiteral("Testata"))->AsVariant().AsString(), QStringLiteral("Città"));
  stock->Edit();
  stock->FieldByName(QStringLiteral("Testata"))->SetAsString(QStringLiteral("Però è"));
  stock->Post();
  // 850's "ò" is 0x95 and "è" 0x8A: "•" and "Š" in the ANSI set.
  EXPECT_EQ(EngineValue(QStringLiteral("SELECT Testata FROM Giacenza WHERE Barcode18 = '9771234567890'"),
                        QStringLiteral("Testata"))
                .AsString(),
            QStringLiteral("Per\u2022 \u0160"));
  EXPECT_EQ(stock->FieldByName(QStringLiteral("Testata"))->AsString(), QStringLiteral("Però è"));
  // Numbers and the other tables are left alone.
  EXPECT_EQ(stock->FieldByName(QStringLiteral("Barcode18"))->AsString(), QStringLiteral("9771234567890"));
  TVuDaoTable *plain = Table(QStringLiteral("Giacenza"));
  plain->Open();
  GoToCode(plain, QStringLiteral("9771234567890"));
  EXPECT_EQ(plain->FieldByName(QStringLiteral("Testata"))->AsString(), QStringLiteral("Per\u2022 \u0160"));
  // A buffer converted in place is converted.
  QByteArray same("Citt\xE0");
  EXPECT_EQ(stock->Translate(same, same, true), 5);
  EXPECT_EQ(same, QByteArray("Citt\x85"));
}

TEST_F(TableEdit, ReadOnlyTablesRefuseEditsAndBlobWrites) {
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"), jet::dbOpenSnapshot);
  stock->Open();
  EXPECT_TRUE(stock->ReadOnly());
  EXPECT_THROW(stock->Edit(), rtl::EDatabaseError);
  EXPECT_THROW(stock->Append(), rtl::EDatabaseError);
}

// Memo columns are read on demand through the blob stream, and written back
// from the row buffer at Post.
class BlobTable : public DaoDb {
 protected:
  void SetUp() override {
    DaoDb::SetUp();
    database_->DaoDatabase()->Execute(QStringLiteral("CREATE TABLE Note (Id LONG, Testo MEMO)"));
    database_->DaoDatabase()->Execute(QStringLiteral("INSERT INTO Note (Id, Testo) VALUES (1, \"") +
                                      QString(100, QLatin1Char('a')) + "\")");
    database_->RefreshDefinitions();
  }
};

TEST_F(BlobTable, WritingAtTheStartLeavesOnlyWhatWasWritten) {
  TVuDaoTable *notes = Table(QStringLiteral("Note"));
  notes->Open();
  vcl::TField *text = notes->FieldByName(QStringLiteral("Testo"));
  EXPECT_EQ(text->DataType(), vcl::ftMemo);
  EXPECT_EQ(text->AsString().size(), 100);
  notes->Edit();
  {
    auto stream = notes->CreateBlobStream(text, vcl::bmReadWrite);
    ASSERT_EQ(stream->Size(), 100);
    stream->Seek(0, rtl::soBeginning);
    stream->WriteBuffer("0123456789", 10);
  }
  EXPECT_EQ(text->AsString(), QStringLiteral("0123456789"));
  notes->Post();
  EXPECT_EQ(EngineValue(QStringLiteral("SELECT * FROM Note"), QStringLiteral("Testo")).AsString(),
            QStringLiteral("0123456789"));
  EXPECT_EQ(text->AsString(), QStringLiteral("0123456789"));

  // A write far past the end is refused and leaves the value as it was.
  notes->Edit();
  {
    auto stream = notes->CreateBlobStream(text, vcl::bmReadWrite);
    stream->Seek(qint64(1) << 40, rtl::soBeginning);
    EXPECT_THROW(stream->WriteBuffer("x", 1), rtl::EDatabaseError);
    EXPECT_THROW(stream->SetSize(qint64(1) << 40), rtl::EDatabaseError);
  }
  EXPECT_EQ(text->AsString(), QStringLiteral("0123456789"));
  notes->Cancel();
}

// A memo keeps every character a text field keeps, in the file: written
// through the table, read back in a new connection, through the table and
// through a query. Texts the old code page holds, and one that merely looks
// like the mark that leads the others, come back as they went.
TEST_F(BlobTable, AMemoKeepsEveryCharacterInTheFile) {
  const QStringList texts{QStringLiteral("Ωμέγα 東京 €àè\r\nseconda riga"), QStringLiteral("perché € sì"),
                          QStringLiteral("ï»¿non è un segno"), QStringLiteral("😀 fuori dal piano")};
  {
    TVuDaoTable *notes = Table(QStringLiteral("Note"));
    notes->Open();
    for (int i = 0; i < texts.size(); ++i) {
      notes->Append();
      notes->FieldByName(QStringLiteral("Id"))->SetAsInteger(10 + i);
      notes->FieldByName(QStringLiteral("Testo"))->SetAsString(texts[i]);
      EXPECT_EQ(notes->FieldByName(QStringLiteral("Testo"))->AsString(), texts[i]);
      notes->Post();
      EXPECT_EQ(notes->FieldByName(QStringLiteral("Testo"))->AsString(), texts[i]);
    }
    notes->Close();
  }
  tables_.clear();
  database_.reset();
  database_ = std::make_unique<TVuDaoDatabase>();
  database_->SetDatabase(path_);
  database_->Open();
  for (int i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i].toStdString());
    const QString where = QStringLiteral("SELECT * FROM Note WHERE Id = %1").arg(10 + i);
    EXPECT_EQ(EngineValue(where, QStringLiteral("Testo")).AsString(), texts[i]);
    for (bool cached : {false, true}) {
      TVuDaoTable *query = Table(QString());
      query->SetSQLText(where);
      query->SetCacheMemos(cached);
      query->Open();
      EXPECT_EQ(query->FieldByName(QStringLiteral("Testo"))->AsString(), texts[i]);
    }
  }
  // The memo already stored reads as before.
  TVuDaoTable *notes = Table(QStringLiteral("Note"));
  notes->Open();
  EXPECT_EQ(notes->FieldByName(QStringLiteral("Testo"))->AsString(), QString(100, QLatin1Char('a')));
}

}  // namespace
}  // namespace dao::testing

namespace dao::testing {
namespace {

TEST_F(TableEdit, PostErrorHandlerRetryWritesTheColumnsAgain) {
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"));
  stock->Open();
  int calls = 0;
  QString message;
  stock->OnPostError = [&](vcl::TDataSet *ds, const rtl::Exception &e, vcl::TDataAction &action) {
    ++calls;
    message = e.Message();
    ds->FieldByName(QStringLiteral("Barcode18"))->SetAsString(QStringLiteral("9770000000002"));
    action = vcl::daRetry;
  };
  stock->Append();
  stock->FieldByName(QStringLiteral("Barcode18"))->SetAsString(QStringLiteral("9771234567891"));  // taken
  stock->FieldByName(QStringLiteral("Testata"))->SetAsString(QStringLiteral("Nuova"));
  stock->Post();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(message.isEmpty());  // the engine's own description
  EXPECT_EQ(EngineValue(QStringLiteral("SELECT * FROM Giacenza WHERE Barcode18 = \"9770000000002\""),
                        QStringLiteral("Testata"))
                .AsString(),
            QStringLiteral("Nuova"));
  EXPECT_EQ(stock->RecordCount(), 6);
}

TEST_F(TableEdit, ASortedTableWithRefreshSortedIsRequeriedAfterPost) {
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"));
  stock->SetSortedBy({"[Barcode18] ASC"});
  stock->SetRefreshSorted(true);
  stock->Open();
  stock->Append();
  stock->FieldByName(QStringLiteral("Barcode18"))->SetAsString(QStringLiteral("1000000000000"));
  stock->Post();
  // Back on the first record, which is now the new row in its sorted place.
  EXPECT_EQ(stock->FieldByName(QStringLiteral("Barcode18"))->AsString(), QStringLiteral("1000000000000"));
  EXPECT_EQ(stock->RecNo(), 1);
  EXPECT_EQ(stock->RecordCount(), 6);
}

}  // namespace
}  // namespace dao::testing

namespace dao::testing {
namespace {

// Stores text reversed: what the table writes is the encoded form.
class TReverser : public vcl::TComponent {
  ORBISCA_CLASS(TReverser, vcl::TComponent)

 public:
  using vcl::TComponent::TComponent;
  QString EncodedString() const { return encoded_; }
  void SetEncodedString(const QString &v) {
    encoded_ = v;
    decoded_ = Reversed(v);
  }
  QString DecodedString() const { return decoded_; }
  void SetDecodedString(const QString &v) {
    decoded_ = v;
    encoded_ = Reversed(v);
  }

 private:
  static QString Reversed(const QString &v) {
    QString r;
    for (auto it = v.crbegin(); it != v.crend(); ++it) r += *it;
    return r;
  }
  QString encoded_, decoded_;
};

ORBISCA_PUBLISHED(TReverser, TComponent) {
  p.Property("EncodedString", &TReverser::EncodedString, &TReverser::SetEncodedString);
  p.Property("DecodedString", &TReverser::DecodedString, &TReverser::SetDecodedString);
}

TEST_F(TableEdit, AnEncrypterEncodesTextOnPostAndDecodesItOnRead) {
  TReverser reverser;
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"));
  stock->SetEncrypter(&reverser);
  stock->Open();
  ASSERT_TRUE(stock->Locate(QStringLiteral("Barcode18"), QStringLiteral("9771234567891"), 0));
  EXPECT_EQ(stock->FieldByName(QStringLiteral("Testata"))->AsString(), QStringLiteral("ihcnaiB"));  // stored plain
  stock->Edit();
  stock->FieldByName(QStringLiteral("Testata"))->SetAsString(QStringLiteral("Verdi"));
  stock->Post();
  EXPECT_EQ(EngineValue(QStringLiteral("SELECT * FROM Giacenza WHERE Barcode18 = \"9771234567891\""),
                        QStringLiteral("Testata"))
                .AsString(),
            QStringLiteral("idreV"));
  EXPECT_EQ(stock->FieldByName(QStringLiteral("Testata"))->AsString(), QStringLiteral("Verdi"));
  stock->SetEncrypter(nullptr);  // reopens on the first record, plain
  EXPECT_TRUE(stock->Locate(QStringLiteral("Barcode18"), QStringLiteral("9771234567891"), 0));
  EXPECT_EQ(stock->FieldByName(QStringLiteral("Testata"))->AsString(), QStringLiteral("idreV"));
}

}  // namespace
}  // namespace dao::testing

namespace dao::testing {
namespace {

TEST_F(TableEdit, DefaultExpressionsAreWrittenWithTheNewRow) {
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"));
  // A persistent field declared before the open, as the forms declare them.
  auto *quantity = new vcl::TFloatField(stock);
  quantity->SetFieldName(QStringLiteral("Giacenza"));
  quantity->SetDataSet(stock);
  auto *code = new vcl::TStringField(stock);
  code->SetFieldName(QStringLiteral("Barcode18"));
  code->SetSize(18);
  code->SetDataSet(stock);
  quantity->SetDefaultExpression(QStringLiteral("7"));
  stock->Open();
  EXPECT_EQ(stock->FieldCount(), 2);
  stock->Append();
  EXPECT_DOUBLE_EQ(quantity->AsFloat(), 7);
  code->SetAsString(QStringLiteral("9770000000003"));
  stock->Post();
  EXPECT_DOUBLE_EQ(EngineValue(QStringLiteral("SELECT * FROM Giacenza WHERE Barcode18 = \"9770000000003\""),
                               QStringLiteral("Giacenza"))
                       .AsDouble(),
                   7);
}

}  // namespace
}  // namespace dao::testing
