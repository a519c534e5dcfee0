// The data grid's export and mail (see vudaogrid.h): the fields arranged as
// the grid shows them for the time of the export, and the grid's own
// columns put back as they were afterwards.
#include <QDir>
#include <QFile>
#include <optional>
#include <utility>

#include "dao/vudaogrid.h"
#include "dao/vudaotable.h"
#include "platform/os/shell.h"
#include "platform/rtl/ignorefailure.h"
#include "platform/vcl/dialogs.h"

namespace dao {

using vcl::TField;

// The export chooses its columns by the fields' visibility, and each change
// of a field's visibility makes every grid over the table build its columns
// anew. So the controls are disabled first (the grid keeps the columns it
// has, with the editor and the painting that use them, until the export is
// over), the editor is closed (its text goes into its field, or the refusal
// stops the export before anything changed), and afterwards the fields get
// back their visibility and the grid its own columns: the ones the user hid
// stay hidden, every width as it was.
class TVuDaoDBGrid::ExportArrangement {
 public:
  ExportArrangement(TVuDaoDBGrid *grid, TVuDaoTable *table) : grid_(grid), table_(table) {
    grid_->SetEditorMode(false);
    for (int i = 0; i < grid_->ColumnCount(); ++i) {
      const vcl::TColumn *c = grid_->Columns(i);
      columns_.push_back({c->FieldName(), c->Title(), c->Width()});
    }
    selected_ = grid_->SelectedIndex();
    left_ = grid_->LeftCol();
    table_->DisableControls();
    try {
      undo_ = grid_->ArrangeExportFields();
    } catch (...) {
      table_->EnableControls();
      throw;
    }
    method_ = table_->ExportMethod();
    table_->SetExportMethod(VisibleFields);
  }
  ~ExportArrangement() {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) it->first->SetVisible(it->second);
    table_->SetExportMethod(method_);
    rtl::IgnoreFailure("the grid shows the table again as it is, whatever the export left",
                       [this] { table_->EnableControls(); });
    PutColumnsBack();
  }
  ExportArrangement(const ExportArrangement &) = delete;
  ExportArrangement &operator=(const ExportArrangement &) = delete;

 private:
  struct Column {
    QString field, title;
    int width;
  };

  void PutColumnsBack() {
    if (grid_->ColumnCount() == 0) return;
    for (int i = 0; i < grid_->ColumnCount(); ++i) {
      vcl::TColumn *c = grid_->Columns(i);
      for (const Column &kept : columns_) {
        if (kept.field != c->FieldName()) continue;
        if (c->Title() != kept.title) c->SetTitle(kept.title);
        if (c->Width() != kept.width) c->SetWidth(kept.width);
        break;
      }
    }
    if (grid_->ColumnCount() == static_cast<int>(columns_.size())) {
      grid_->SetLeftCol(left_);
      grid_->SetSelectedIndex(selected_);
    }
  }

  TVuDaoDBGrid *grid_;
  TVuDaoTable *table_;
  std::vector<Column> columns_;
  int selected_ = 0;
  int left_ = 0;
  std::vector<std::pair<TField *, bool>> undo_;
  TExportMethod method_ = VisibleFields;
};

std::vector<std::pair<TField *, bool>> TVuDaoDBGrid::ArrangeExportFields() {
  std::vector<std::pair<TField *, bool>> undo;
  vcl::TDataSet *ds = DataSource()->DataSet();
  for (int i = 0; i < ds->FieldCount(); ++i) {
    TField *f = ds->Fields()[i];
    bool shown = false;
    for (int c = 0; c < ColumnCount(); ++c)
      if (Columns(c)->Field() == f && Columns(c)->Width() > 0) shown = true;
    if (f->Visible() != shown) {
      undo.emplace_back(f, f->Visible());
      f->SetVisible(shown);
    }
  }
  return undo;
}

void TVuDaoDBGrid::SaveAsExport() {
  TVuDaoTable *t = BrowsingTable();
  if (t == nullptr || t->IsEmpty() || !GridServices().SaveAs) return;
  const ExportArrangement arranged(this, t);
  GridServices().SaveAs(t, this, default_export_dir_);
}

void TVuDaoDBGrid::MailAsXlsHtml() {
  TVuDaoTable *t = BrowsingTable();
  if (t == nullptr || t->IsEmpty()) return;
  QString base = t->TableName();
  if (base.isEmpty()) base = t->QueryDefName();
  if (base.isEmpty()) base = QStringLiteral("Table");
  // The mail program reads the files when it likes: they stay in a folder
  // of their own until the program ends.
  const QDir folder(os::HandOverFolder());
  const QString xls = folder.filePath(base + QStringLiteral(".xls"));
  const QString htm = folder.filePath(base + QStringLiteral(".htm"));
  QStringList attachments;
  {
    const ExportArrangement arranged(this, t);
    // A format that cannot be written leaves its file out; the message
    // goes with the other one, and only when neither was written does the
    // user get the reason.
    std::optional<rtl::Exception> failure;
    auto write = [&](const std::function<void()> &exporter) {
      try {
        if (exporter) exporter();
      } catch (const rtl::Exception &e) {
        if (!failure) failure = e;
      }
    };
    write([&] {
      if (GridServices().ExportExcel) GridServices().ExportExcel(t, xls, base);
    });
    write([&] {
      if (GridServices().ExportHTML) GridServices().ExportHTML(t, htm);
    });
    for (const QString &f : {xls, htm})
      if (QFile::exists(f)) attachments << f;
    if (attachments.isEmpty() && failure) throw *failure;
  }
  auto no_mail_program = [] { vcl::MessageDlg(kNoMailProgram, vcl::mtWarning, {vcl::mbOK}); };
  if (!os::SendMail(t->TableName(), attachments, [no_mail_program](bool taken) {
        if (!taken) no_mail_program();
      }))
    no_mail_program();
}

}  // namespace dao
