// One preparation pass over a report's template pages (see kvpass.h).
#include "report/engine/prepare/kvpass.h"

#include "report/engine/model/kvclass.h"

namespace report {

// The engine's globals and the report's outer pass are saved for the destructor. The pass then
// switches to printing mode, clears any earlier error and makes DressError the error formatter. It
// also registers itself as the report's pass, clears the terminated flag and installs the resolver
// for this report.
TkvPreparePass::TkvPreparePass(TkvPrepareHost &report)
    : report_(report),
      outer_(report.pass_),
      saved_report_(kvEngine().CurReport),
      saved_page_(kvEngine().CurPage),
      saved_band_(kvEngine().CurBand),
      saved_view_(kvEngine().CurView),
      saved_draw_mode_(kvEngine().DrawMode),
      saved_calculating_(kvEngine().Calculating),
      saved_format_error_(kvEngine().FormatError) {
  TkvEngineState &engine = kvEngine();
  engine.CurReport = report.ReportKey();
  engine.ErrorText.clear();
  engine.DrawMode = kvDrawPrinting;
  engine.Calculating = false;
  // The formatter captures `this`, so it is valid only while this pass lives; the destructor
  // restores the saved formatter.
  engine.FormatError = [this](const QString &message) { return DressError(message); };
  report.pass_ = this;
  report.SetTerminated(false);
  KvInstallResolver(&report);
  KvBindValues(report);
}

TkvPreparePass::~TkvPreparePass() {
  // A pass that ended early may leave pages with their bands built.
  TkvPages &pages = report_.Pages();
  // Pages whose bands are still built get their designed geometry back.
  for (int i = 0; i < pages.Count(); ++i)
    if (pages.Page(i)->Prepared) pages.Page(i)->FreeBands();
  if (!KeepLastPageOpen) report_.EMFPages().CloseFrom(0);
  KvInstallResolver(nullptr);
  TkvEngineState &engine = kvEngine();
  engine.FormatError = saved_format_error_;
  engine.CurPage = saved_page_;
  engine.CurBand = saved_band_;
  engine.CurView = saved_view_;
  engine.DrawMode = saved_draw_mode_;
  engine.Calculating = saved_calculating_;
  engine.CurReport = saved_report_;
  // Restoring the outer pass lets passes nest: an inner pass ending hands the report back to the
  // one around it.
  report_.pass_ = outer_;
}

// The object is named only when it lies directly in the current band. The page number is 1-based:
// TemplatePage 0 reads "Pagina: 1". Formatting any message also marks the report terminated,
// ending the run.
QString TkvPreparePass::DressError(const QString &message) const {
  const TkvEngineState &e = kvEngine();
  QString text = QStringLiteral("Si è verificato un errore durante la fase di preparazione\r") + message;
  if (e.CurView != nullptr && e.CurBand != nullptr && e.CurView->Parent == e.CurBand)
    text += QStringLiteral("\rOggetto: ") + e.CurView->Name;
  if (e.CurBand != nullptr) text += QStringLiteral("\rBanda: ") + BandTypeName(e.CurBand->Typ);
  text += QStringLiteral("\rPagina: ") + QString::number(TemplatePage + 1);
  report_.SetTerminated(true);
  return text;
}

namespace {

// What is wrong with a sub-report of template page `page`, or nothing: it
// shows another page of the template.
QString SubReportFault(const TkvSubReportView &sub, int page, int page_count) {
  // With 3 pages, a PageIndex of −1 or 3 shows no page, and a PageIndex equal to `page` shows the
  // sub-report's own page.
  if (sub.PageIndex < 0 || sub.PageIndex >= page_count)
    return QStringLiteral("Il sottoreport %1 non mostra nessuna pagina del report.").arg(sub.Name);
  if (sub.PageIndex == page) return QStringLiteral("Il sottoreport %1 mostra la pagina in cui si trova.").arg(sub.Name);
  return {};
}

}  // namespace

void TkvPreparePass::Run() {
  TkvEngineState &engine = kvEngine();
  TkvPages &pages = report_.Pages();
  TkvEMFPages &finished = report_.EMFPages();
  // A sub-report that shows no page, or its own, would leave its page or
  // the whole print empty without a word: the print stops and says why.
  for (int i = 0; i < pages.Count() && engine.ErrorText.isEmpty(); ++i) {
    for (const auto &view : pages.Page(i)->Views) {
      const auto *sub = dynamic_cast<const TkvSubReportView *>(view.get());
      const QString fault = sub != nullptr ? SubReportFault(*sub, i, pages.Count()) : QString();
      if (fault.isEmpty()) continue;
      // DressError reads TemplatePage for the page number, so it is set before reporting. Only a
      // page's first faulty sub-report is reported, and the scan stops once an error is set.
      TemplatePage = i;
      KvReportError(report_, fault);
      break;
    }
  }
  for (int i = 0; i < pages.Count() && !report_.Terminated() && engine.ErrorText.isEmpty(); ++i) {
    TemplatePage = i;
    TkvPage *page = pages.Page(i);
    // A sub-report's page is formed inside its host's band, not here.
    if (page->IsSubReportPage) continue;
    // A page printing on the previous page continues on the last finished page, which is left
    // open. Otherwise every open page is closed before this template page begins.
    if (page->PrintOnPreviousPage && finished.Count() > 0) {
      CarryOver = true;
      CurPageIndex = finished.Count() - 1;
    } else {
      CarryOver = false;
      finished.CloseFrom(0);
    }
    engine.CurPage = page;
    report_.BeginTemplatePage(i);
    try {
      page->BuildBands(*this);
      if (engine.ErrorText.isEmpty()) page->FormPage(*this);
    } catch (const rtl::Exception &e) {
      KvReportError(report_, QStringLiteral("Errore. ") + e.Message());
    }
    // Bands are freed even after an error or exception, so every view gets its designed geometry
    // back.
    page->FreeBands();
    report_.EndTemplatePage(i, !engine.ErrorText.isEmpty());
  }
  if (!KeepLastPageOpen) finished.CloseFrom(0);
  if (!engine.ErrorText.isEmpty()) report_.SetTerminated(true);
}

}  // namespace report
