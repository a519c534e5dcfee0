// The styled message box: the built dialog (titles, results, default
// button, layout and placement), the values its show calls return,
// answered through a dialog responder, the message's
// formatting, the "Don't show again" box, Help and the opening sound.
#include "controls/styled/qelmsgbox.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QWidget>
#include <vector>

#include "controls/styled/qellabel.h"
#include "controls/styled/qelsysinfo.h"
#include "controls/styled/qelwave.h"
#include "platform/os/sound.h"
#include "platform/os/waveout.h"
#include "platform/rtl/exceptions.h"

using namespace qel;

namespace {

// What one dialog looked like just before it was shown.
struct Seen {
  QStringList captions;
  std::vector<vcl::TModalResult> results;
  std::vector<int> lefts;
  int default_count = 0;
  QString default_caption;
  int width = 0, height = 0, left = 0, top = 0;
  QString label;
  TQELCheckBox *box = nullptr;
};

// Records every dialog of `box` and answers it with `answer`.
struct Watch {
  Watch(TQELMessageBoxDlg &box, vcl::TModalResult answer) {
    box.OnDialogReady = [this](rtl::TObject *, vcl::TForm *form) {
      Seen s;
      s.width = form->Width();
      s.height = form->Height();
      s.left = form->Left();
      s.top = form->Top();
      for (int i = 0; i < form->ComponentCount(); ++i) {
        auto *c = form->Components(i);
        if (auto *b = dynamic_cast<TQELButton *>(c)) {
          s.captions << b->Caption();
          s.results.push_back(b->ModalResult());
          s.lefts.push_back(b->Left());
          if (b->Default()) {
            ++s.default_count;
            s.default_caption = b->Caption();
          }
        } else if (auto *l = dynamic_cast<TQELGlyphLabel *>(c)) {
          s.label = l->Caption();
        } else if (auto *cb = dynamic_cast<TQELCheckBox *>(c)) {
          s.box = cb;
        }
      }
      seen.push_back(s);
    };
    previous_ = vcl::SetDialogResponder([this, answer](vcl::TDialogRequest &r) {
      requests.push_back(r);
      return answer;
    });
  }
  ~Watch() { vcl::SetDialogResponder(previous_); }

  std::vector<Seen> seen;
  std::vector<vcl::TDialogRequest> requests;

 private:
  vcl::TDialogResponder previous_;
};

// The main form's set-up of the program's box.
void SetUpLikeTheProgram(TQELMessageBoxDlg &box) {
  box.SetDlgType(vcl::mtWarning);
  box.SetButtons(vcl::TMsgDlgButtons{vcl::mbYes, vcl::mbNo});
  box.ButtonTitles()->SetText(QStringLiteral("&Sì\n&No\n"));
  box.ButtonTitles()->Add(QString());
  box.SetCaptionAlignment(vcl::taCenter);
  box.SetBoxHeight(100);
  box.SetCaptionFill(true);
}

}  // namespace

TEST(MessageBox, YesNoTitlesAndResultsOfTheProgramsBox) {
  TQELMessageBoxDlg box(nullptr);
  SetUpLikeTheProgram(box);
  Watch w(box, vcl::mrYes);
  EXPECT_EQ(box.MessageDlg(QStringLiteral("   Confermi ?   "), vcl::mtConfirmation, {}), vcl::mrYes);
  ASSERT_EQ(w.seen.size(), 1u);
  const Seen &s = w.seen[0];
  EXPECT_EQ(s.captions, (QStringList{QStringLiteral("&Sì"), QStringLiteral("&No")}));
  EXPECT_EQ(s.results, (std::vector<vcl::TModalResult>{6, 7}));
  EXPECT_EQ(s.default_caption, QStringLiteral("&Sì"));
  EXPECT_EQ(w.requests[0].buttons, s.captions);
  EXPECT_EQ(w.requests[0].type, vcl::mtConfirmation);
  // A fixed box height: 120 pixels whatever the message.
  EXPECT_EQ(s.height, 120);
  EXPECT_EQ(s.label, QStringLiteral("   Confermi ?   "));

  // Without titles the kinds' own, in the fixed order whatever the set.
  TQELMessageBoxDlg plain(nullptr);
  Watch w2(plain, vcl::mrNo);
  EXPECT_EQ(plain.MessageDlg(QStringLiteral("x"), vcl::mtError,
                             vcl::TMsgDlgButtons{vcl::mbHelp, vcl::mbCancel, vcl::mbYesToAll, vcl::mbYes}),
            vcl::mrNo);
  EXPECT_EQ(w2.seen[0].captions,
            (QStringList{QStringLiteral("&Yes"), QStringLiteral("Cancel"), QStringLiteral("&Help")}));
  EXPECT_EQ(w2.seen[0].results, (std::vector<vcl::TModalResult>{vcl::mrYes, vcl::mrCancel, vcl::mrNone}));
  // An empty set takes the component's Buttons (OK by default).
  plain.MessageDlg(QStringLiteral("x"), vcl::mtError, {});
  EXPECT_EQ(w2.seen[1].captions, QStringList{QStringLiteral("OK")});
}

TEST(MessageBox, ShowMessageAnswersOneHoweverTheDialogClosed) {
  TQELMessageBoxDlg box(nullptr);
  box.SetDlgType(vcl::mtWarning);
  Watch w(box, vcl::mrCancel);
  EXPECT_EQ(box.ShowMessage(QStringLiteral("Fatto")), vcl::mrOk);
  EXPECT_EQ(w.requests[0].type, vcl::mtWarning);
  EXPECT_EQ(w.seen[0].captions, QStringList{QStringLiteral("OK")});
}

TEST(MessageBox, MessageIsAFormatString) {
  TQELMessageBoxDlg box(nullptr);
  Watch w(box, vcl::mrOk);
  box.ShowMessage(QStringLiteral("Sconto 10%% e %d pezzi"));
  EXPECT_EQ(w.seen[0].label, QStringLiteral("Sconto 10% e 0 pezzi"));
  // A format the arguments cannot fill fails before any dialog shows.
  EXPECT_THROW(box.ShowMessage(QStringLiteral("%s e %s")), rtl::Exception);
  EXPECT_EQ(w.seen.size(), 1u);
}

TEST(MessageBox, ButtonRowLayoutAndDefaultButton) {
  TQELMessageBoxDlg box(nullptr);
  Watch w(box, vcl::mrOk);
  box.MessageDlgCustom(QString(), QStringLiteral("a"), {}, vcl::TMsgDlgButtons{vcl::mbOK}, vcl::mtCustom, 0);
  box.MessageDlgCustom(QString(), QStringLiteral("a"), {}, vcl::TMsgDlgButtons{vcl::mbOK, vcl::mbCancel}, vcl::mtCustom,
                       1);
  box.MessageDlgCustom(QStringLiteral("Titolo"), QStringLiteral("a"), {}, vcl::TMsgDlgButtons{vcl::mbOK, vcl::mbCancel},
                       -1, 2);
  ASSERT_EQ(w.seen.size(), 3u);
  // A one-letter message: the buttons make the box 90 or 170 wide, unless
  // its title needs more; the row stands in the middle, 80 pixels apart.
  EXPECT_GE(w.seen[0].width, 90);
  EXPECT_EQ(w.seen[0].lefts, std::vector<int>{(w.seen[0].width - 80) / 2});
  EXPECT_GE(w.seen[1].width, 170);
  EXPECT_EQ(w.seen[1].lefts, (std::vector<int>{(w.seen[1].width - 160) / 2, (w.seen[1].width - 160) / 2 + 80}));
  EXPECT_EQ(w.seen[1].default_caption, QStringLiteral("Cancel"));
  EXPECT_EQ(w.requests[1].default_button, 1);
  // A default index past the buttons leaves none.
  EXPECT_EQ(w.seen[2].default_count, 0);
  EXPECT_EQ(w.requests[2].caption, QStringLiteral("Titolo"));

  // No buttons: no bar, just the message with its margin.
  box.MessageDlgCustom(QString(), QStringLiteral("a"), {}, vcl::TMsgDlgButtons{vcl::mbYesToAll}, vcl::mtCustom, 0);
  EXPECT_TRUE(w.seen[3].captions.isEmpty());
}

TEST(MessageBox, PlacedInItsReferenceAndKeptOnTheScreen) {
  TQELMessageBoxDlg box(nullptr);
  box.SetRelatePos(brMainForm);  // no main form here: the screen
  Watch w(box, vcl::mrOk);
  box.ShowMessage(QStringLiteral("a"));
  const int sw = vcl::Screen->Width(), sh = vcl::Screen->Height();
  EXPECT_EQ(w.seen[0].left, (sw - w.seen[0].width) / 2);
  EXPECT_EQ(w.seen[0].top, (sh - w.seen[0].height) / 2);

  box.SetRelatePos(brScreen);
  box.SetPosition(bpCustom);
  box.SetBoxLeft(30);
  box.SetBoxTop(40);
  box.ShowMessage(QStringLiteral("a"));
  EXPECT_EQ(w.seen[1].left, 30);
  EXPECT_EQ(w.seen[1].top, 40);

  // Larger than the screen: pinned to the top-left corner.
  box.SetPosition(bpBottomRight);
  box.SetBoxWidth(sw + 200);
  box.SetBoxHeight(sh + 200);
  box.ShowMessage(QStringLiteral("a"));
  EXPECT_EQ(w.seen[2].left, 0);
  EXPECT_EQ(w.seen[2].top, 0);
}

TEST(MessageBox, DontShowAgainBoxAndHelpButton) {
  TQELMessageBoxDlg box(nullptr);
  box.SetShowAgainBox(true);
  int helps = 0;
  rtl::TObject *help_sender = nullptr;
  box.OnHelpClick = [&](rtl::TObject *sender) {
    ++helps;
    help_sender = sender;
  };
  // The user's clicks happen on the built form; the responder then answers.
  auto previous = vcl::SetDialogResponder([](vcl::TDialogRequest &) { return vcl::mrOk; });
  box.OnDialogReady = [&](rtl::TObject *, vcl::TForm *form) {
    {
      TQELButton *ok = nullptr, *help = nullptr;
      TQELCheckBox *check = nullptr;
      for (int i = 0; i < form->ComponentCount(); ++i) {
        auto *c = form->Components(i);
        if (auto *b = dynamic_cast<TQELButton *>(c)) (b->ModalResult() == vcl::mrOk ? ok : help) = b;
        if (auto *cb = dynamic_cast<TQELCheckBox *>(c)) check = cb;
      }
      ASSERT_NE(check, nullptr);
      EXPECT_FALSE(check->Checked());
      check->Click();
      help->Click();
      EXPECT_EQ(form->ModalResult(), vcl::mrNone) << "Help leaves the dialog open";
      EXPECT_NE(ok, nullptr);
    }
  };
  EXPECT_EQ(box.MessageDlg(QStringLiteral("a"), vcl::mtInformation, vcl::TMsgDlgButtons{vcl::mbOK, vcl::mbHelp}),
            vcl::mrOk);
  EXPECT_FALSE(box.ShowAgain());
  EXPECT_EQ(helps, 1);
  EXPECT_NE(help_sender, nullptr);
  vcl::SetDialogResponder(previous);
}

TEST(MessageBox, PlaysItsWaveAndForgetsFreedLists) {
  QByteArray image(
      "RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0data\x08\0\0\0"
      "\x80\x80\x80\x80\x80\x80\x80\x80",
      52);
  TQELMessageBoxDlg box(nullptr);
  auto *waves = new TQELWaveList(nullptr);
  waves->Add();
  rtl::TMemoryStream s;
  s.SetBytes(image);
  waves->Items(0)->Wave()->LoadFromStream(&s);
  box.SetWaveList(waves);
  Watch w(box, vcl::mrOk);
  {
    os::TSoundRecorder sound(1);
    box.ShowMessage(QStringLiteral("a"));
    EXPECT_TRUE(sound.Requests().empty()) << "PlayWave is off";
    box.SetPlayWave(true);
    box.SetWaveIndex(1);  // past the list: silent
    box.ShowMessage(QStringLiteral("a"));
    EXPECT_TRUE(sound.Requests().empty());
    box.SetWaveIndex(0);
    box.ShowMessage(QStringLiteral("a"));
    ASSERT_EQ(sound.Requests().size(), 1u);
    EXPECT_EQ(sound.Requests()[0].data, image);
  }
  {
    // Through the wave output: the device gets the samples while the box
    // shows; without a device the box shows all the same.
    os::TSampleRecorder device;
    box.ShowMessage(QStringLiteral("a"));
    ASSERT_TRUE(device.WaitUntilIdle());
    EXPECT_EQ(device.Recording().samples, image.mid(44));
    os::TSampleRecorder none(0);
    box.ShowMessage(QStringLiteral("a"));
    EXPECT_EQ(none.Recording().starts, 0);
  }
  delete waves;
  EXPECT_EQ(box.WaveList(), nullptr);
  box.ShowMessage(QStringLiteral("a"));  // and still shows
  EXPECT_EQ(w.seen.size(), 6u);
}

// The box is as wide as its longest line, with the message's margin on
// both sides, up to the screen: a longer line wraps inside it.
TEST(MessageBox, WideAsItsLongestLineUpToTheScreen) {
  TQELMessageBoxDlg box(nullptr);
  SetUpLikeTheProgram(box);
  box.MessageAlignment()->SetAlignment(agCenter);
  for (vcl::TFont *font : {box.MessageFont(), box.CaptionFont(), box.ButtonFont()}) {
    font->SetName(QStringLiteral("MS Sans Serif"));
    font->SetHeight(-11);
  }
  box.ButtonTitles()->SetText(QStringLiteral("OK\n"));
  const QString folder = QStringLiteral("/tmp/test_program-ltahdx/");
  const QString long_folder = QStringLiteral("/tmp/") + QStringLiteral("cartella_lunghissima_").repeated(11);
  for (const QString &path : {folder, long_folder}) {
    SCOPED_TRACE(path.toStdString());
    const QString text =
        QStringLiteral(
            "Le impostazioni «%1orbiscacfg.ini» non sono un file ma una FIFO:\nil programma usa quelle "
            "predefinite e non le salverà.\nIl file è stato lasciato com'è.")
            .arg(path);
    QImage picture;
    int width = 0;
    Watch w(box, vcl::mrOk);
    box.OnDialogReady = [&](rtl::TObject *, vcl::TForm *form) {
      width = form->Width();
      picture = form->Handle()->grab().toImage();
    };
    box.ShowMessage(text);
    ASSERT_FALSE(picture.isNull());
    EXPECT_LE(width, vcl::Screen->Width());
    // The rightmost dark pixel of the message (the rows above the button).
    int right = -1;
    const QRgb background = picture.pixel(picture.width() - 1, 2);
    for (int y = 0; y < picture.height() - 40; ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (qGray(picture.pixel(x, y)) < 100 && picture.pixel(x, y) != background) right = std::max(right, x);
    EXPECT_GT(right, picture.width() / 2);
    EXPECT_LE(right, picture.width() - 5) << "width " << picture.width();
  }
}

namespace {

// The rows of `img` (from `top`, above `bottom`) with ink in them.
std::vector<int> InkRows(const QImage &img, int top, int bottom) {
  std::vector<int> rows;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 100) {
        rows.push_back(y);
        break;
      }
  return rows;
}

// The last block of rows without a gap: the last line's ink.
int LastBlockHeight(const std::vector<int> &rows) {
  if (rows.empty()) return 0;
  size_t first = rows.size() - 1;
  while (first > 0 && rows[first - 1] == rows[first] - 1) --first;
  return rows.back() - rows[first] + 1;
}

}  // namespace

// A message with a path far wider than the screen: the path is broken to
// what the work area leaves, the box fits it, and the line under the path
// keeps the lower part of its letters.
TEST(MessageBox, LongPathMessageFitsTheWorkAreaAndKeepsItsLastLine) {
  TQELMessageBoxDlg box(nullptr);
  SetUpLikeTheProgram(box);
  box.MessageAlignment()->SetAlignment(agCenter);
  for (vcl::TFont *font : {box.MessageFont(), box.CaptionFont(), box.ButtonFont()}) {
    font->SetName(QStringLiteral("MS Sans Serif"));
    font->SetHeight(-11);
    font->SetColor(vcl::clWindowText);
  }
  box.ButtonTitles()->SetText(QStringLiteral("OK\n"));
  QString folder = QStringLiteral("/home/edicola/");
  while (folder.size() < 213) folder += QStringLiteral("archivio_della_rivendita/");
  folder = folder.left(212) + QLatin1Char('/');
  ASSERT_EQ(folder.size(), 213);
  const QString last = QStringLiteral(
      "Il programma usa quelle predefinite; all'uscita il file sarà messo da parte e ne sarà scritto uno nuovo.");
  const QString text =
      QStringLiteral("Le impostazioni «%1orbiscacfg.ini» non si possono leggere: non sono un file di testo.\n")
          .arg(folder) +
      last;
  vcl::InitApplication();
  const TRect area{0, 0, 600, vcl::Screen->Height()};
  vcl::Screen->SetWorkArea(area);
  QImage picture;
  int width = 0, bar_top = 0;
  box.OnDialogReady = [&](rtl::TObject *, vcl::TForm *form) {
    width = form->Width();
    picture = form->Handle()->grab().toImage();
    for (int i = 0; i < form->ComponentCount(); ++i)
      if (auto *b = dynamic_cast<TQELButton *>(form->Components(i))) bar_top = b->Parent()->Top();
  };
  vcl::TDialogResponder previous = vcl::SetDialogResponder([](vcl::TDialogRequest &) { return vcl::mrOk; });
  box.ShowMessage(text);
  vcl::SetDialogResponder(previous);
  vcl::Screen->SetWorkArea(TRect{});
  ASSERT_FALSE(picture.isNull());
  EXPECT_LE(width, area.Width());
  // The last line as it looks drawn alone in the message's font.
  vcl::TBitmap alone;
  alone.SetSize(width, 40);
  alone.Canvas()->Brush()->SetColor(vcl::clWhite);
  alone.Canvas()->FillRect(TRect{0, 0, width, 40});
  alone.Canvas()->Font()->Assign(box.MessageFont());
  TRect r{0, 5, width, 40};
  vcl::DrawText(alone.Canvas(), last, r, vcl::DT_SINGLELINE | vcl::DT_NOPREFIX);
  const int whole = LastBlockHeight(InkRows(alone.Image(), 0, 40));
  ASSERT_GT(whole, 8);
  EXPECT_EQ(LastBlockHeight(InkRows(picture, 0, bar_top)), whole);
}

// A box is at least as wide as its title needs beside the caption's
// buttons, also for a short question.
TEST(MessageBox, AtLeastAsWideAsItsTitle) {
  TQELMessageBoxDlg box(nullptr);
  SetUpLikeTheProgram(box);
  Watch w(box, vcl::mrYes);
  const QString title = QStringLiteral("Gestione Orbisca - manutenzione dell'archivio");
  box.SetCaptionTitle(title);
  box.MessageDlg(QStringLiteral("   Confermi la cancellazione ?   "), vcl::mtConfirmation,
                 vcl::TMsgDlgButtons{vcl::mbYes, vcl::mbNo}, 0);
  ASSERT_EQ(w.seen.size(), 1u);
  QFont bold = box.CaptionFont()->ToQFont();
  bold.setBold(true);
  const int buttons = 3 * GetSystemMetrics(SM_CXSIZE);
  EXPECT_GE(w.seen[0].width, QFontMetrics(bold).horizontalAdvance(title) + buttons);
  // The buttons stand in the middle of the wider box.
  ASSERT_EQ(w.seen[0].lefts.size(), 2u);
  EXPECT_NEAR(w.seen[0].lefts[0] + 80, w.seen[0].width / 2, 3);
}
