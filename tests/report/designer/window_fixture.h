// Shared pieces of the designer's tests: the component tests' report
// ("Elenco", message boxes and file dialogs answered without a window, the
// questions kept, the engine state put back), the application object the
// windows need, an empty clipboard, and objects placed by hand.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "platform/rtl/registry.h"
#include "platform/vcl/forms.h"
#include "report/designer/kvdesigner.h"
#include "report/designer/kvdsgnmodel.h"
#include "report/engine/component/kvslots.h"
#include "tests/report/engine/component/report_fixture.h"

namespace report::testing {

// A new designer window on `report` in `form`, shown as the engine's
// current designer (the caller resets both at the end).
inline TKVDesignerForm *ShowDesigner(std::unique_ptr<TKVDesignerForm> &form, TkvReport *report) {
  form = std::make_unique<TKVDesignerForm>(report);
  KvSetCurrentDesigner(form.get());
  form->Show();
  QApplication::processEvents();
  return form.get();
}

class DesignerTest : public ComponentTest {
 protected:
  void SetUp() override {
    vcl::InitApplication();
    ComponentTest::SetUp();
    KvDesignerClipboard().Clear();
  }
  void TearDown() override {
    KvDesignerClipboard().Clear();
    ComponentTest::TearDown();
  }

  TkvPage *Page(int index = 0) { return report->Pages().Page(index); }
  TkvMemoView *Memo(int x, int y, int dx, int dy, int page = 0) {
    TkvMemoView *m = Page(page)->Add<TkvMemoView>(x, y, dx, dy);
    SetMemoText(m, m->Name);
    return m;
  }
  TkvBandView *Band(int type, int y, int dy, int page = 0) { return Page(page)->AddBand(type, y, dy); }
};

inline QByteArray Bytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The designer window over a template of two memos and a data band kept
// on disk as "Report4_1.kvf", with a registry of its own.
class DesignerWindowTest : public DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    saved_folder_ = QDir::currentPath();
    rtl::TRegistry::SetBaseFolder(dir.filePath(QStringLiteral("registry")));
    QDir(dir.path()).mkpath(QStringLiteral("dati"));
    folder = dir.filePath(QStringLiteral("dati"));
    // A template of two memos and a data band, on disk.
    Band(btMasterData, 100, 40);
    Memo(20, 105, 120, 16);
    Memo(200, 105, 120, 16);
    file = QDir(folder).filePath(QStringLiteral("Report4_1.kvf"));
    report->SaveToFile(file);
  }
  void TearDown() override {
    form.reset();
    KvSetCurrentDesigner(nullptr);
    QDir::setCurrent(saved_folder_);
    rtl::TRegistry::SetBaseFolder(QString());
    DesignerTest::TearDown();
  }
  TKVDesignerForm *Open() { return ShowDesigner(form, report); }
  // Answers the message boxes: `answer` to each.
  void Answer(vcl::TModalResult answer) {
    respond = [answer](vcl::TDialogRequest &r) { return r.kind == vcl::TDialogKind::Message ? answer : vcl::mrCancel; };
  }
  void MoveFirstMemo(int dx) {
    TkvView *m = form->Model().Views()[1];
    form->Model().SelectOnly(m);
    form->Model().MoveSelected(dx, 0);
    form->AfterChange();
  }
  // A drag on the page with the mouse, in two moves.
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
    QWidget *surface = form->Surface->Handle();
    QTest::mouseMove(surface, from);
    QTest::mousePress(surface, Qt::LeftButton, keys, from);
    QTest::mouseMove(surface, (from + to) / 2);
    QTest::mouseMove(surface, to);
    QTest::mouseRelease(surface, Qt::LeftButton, keys, to);
  }
  void Click(QPoint at, Qt::KeyboardModifiers keys = {}) {
    QWidget *surface = form->Surface->Handle();
    QTest::mouseMove(surface, at);
    QTest::mouseClick(surface, Qt::LeftButton, keys, at);
  }

  QTemporaryDir dir;
  QString folder;
  QString file;
  std::unique_ptr<TKVDesignerForm> form;

 private:
  QString saved_folder_;
};

}  // namespace report::testing
