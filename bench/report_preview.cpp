// The preview of a long list: "Fine" (End) pressed in the preview's window,
// and the scroll bar's thumb dragged to a page anywhere in the list, each
// followed by the paint of what then shows. The pages are made directly
// (forty lines of a list's texts each, closed and kept as the engine keeps
// them), so that the preview of 50 000 pages costs seconds to build rather
// than the minute of preparing such a list. Beside it, in the same run, the
// same jumps in a preview of 1 000 pages: a jump that depends on the pages'
// number shows in the ratio. The layout alone (TkvPreviewLayout, the
// preview's logic without its window) is measured over the same numbers.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <chrono>
#include <ctime>
#include <memory>
#include <random>

#include "bench/qt_main.h"
#include "bench/timed.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/metafile.h"
#include "report/engine/component/kvreport.h"
#include "report/engine/model/kvglobals.h"
#include "report/engine/preview/kvprev.h"
#include "report/engine/preview/kvprevlayout.h"

namespace {

constexpr int kLinesAPage = 40;
constexpr int kLineHeight = 22;
constexpr int kSmallList = 1000;  // the pages of the baseline's preview
constexpr int kJumps = 20;        // the jumps to random pages timed in a run

// A report holding `count` finished pages of a list's lines.
std::unique_ptr<report::TkvReport> ReportOfPages(int count) {
  auto report = std::make_unique<report::TkvReport>(nullptr);
  report->SetShowProgress(false);
  report->ProcessMessages = [] {};
  const report::TkvPage &page = *report->Pages().Page(0);
  for (int p = 0; p < count; ++p) {
    report::TkvEMFPage *emf = report->EMFPages().Add(page);
    vcl::TCanvas &canvas = *emf->Canvas;
    canvas.TextOut(40, 20, QStringLiteral("Lista Movimenti - Pagina %1").arg(p + 1));
    for (int l = 0; l < kLinesAPage; ++l) {
      const int y = 60 + l * kLineHeight;
      canvas.TextOut(40, y, QStringLiteral("GAZZETTA DELLO SPORT %1").arg(l));
      canvas.TextOut(400, y, QStringLiteral("977112345%1").arg(p * kLinesAPage + l, 9, 10, QLatin1Char('0')));
      canvas.TextOut(600, y, QStringLiteral("1,50"));
      canvas.MoveTo(40, y + kLineHeight - 2);
      canvas.LineTo(700, y + kLineHeight - 2);
    }
  }
  report->EMFPages().CloseFrom(0);
  return report;
}

// A preview window (offscreen) over the report, shown at a usual size.
struct Preview {
  explicit Preview(report::TkvReport *report) {
    window = std::make_unique<report::TStandardPreview>(nullptr);
    window->SetReport(report, false);
    window->SetShownModal(true);
    window->SetBounds(0, 0, 900, 700);  // NOLINT(readability-magic-numbers): a usual window
    window->Show();
    QCoreApplication::processEvents();
    Paint();
  }
  void Paint() const { window->PaintPanel()->Handle()->repaint(); }
  std::unique_ptr<report::TStandardPreview> window;
};

using bench::Seconds;
using bench::Timed;

// "Fine" then "Inizio" (Home) with their paints, and kJumps drags of the
// scroll bar to random places with theirs: the seconds of one of each.
struct Jumps {
  Seconds last;
  Seconds any;
  int last_page = 0;
};

// A key pressed and let go on the pages, as the keyboard sends it.
void Press(QWidget *panel, Qt::Key key) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(panel, &down);
  QApplication::sendEvent(panel, &up);
}

Jumps JumpAround(Preview &preview) {
  QWidget *panel = preview.window->PaintPanel()->Handle();
  Jumps out;
  out.last = Timed([&] {
    Press(panel, Qt::Key_End);
    preview.Paint();
  });
  out.last_page = preview.window->CurrentPage();
  Press(panel, Qt::Key_Home);
  preview.Paint();
  vcl::TScrollBar &bar = *preview.window->VertBar();
  std::mt19937 random(1);
  std::uniform_int_distribution<int> place(0, std::max(0, bar.Max()));
  const Seconds all = Timed([&] {
    for (int j = 0; j < kJumps; ++j) {
      bar.SetPosition(place(random));
      preview.Paint();
    }
  });
  out.any = {all.wall / kJumps, all.cpu / kJumps};
  return out;
}

void BM_PreviewJumps(benchmark::State &state) {
  const auto pages = int(state.range(0));
  report::RegisterStandardPreview();
  const auto small = ReportOfPages(kSmallList);
  const auto big = ReportOfPages(pages);
  Preview small_preview(small.get());
  Seconds open;
  std::unique_ptr<Preview> big_preview;
  open = Timed([&] { big_preview = std::make_unique<Preview>(big.get()); });
  Jumps base, jumps;
  for (auto _ : state) {
    base = JumpAround(small_preview);
    jumps = JumpAround(*big_preview);
  }
  if (jumps.last_page != pages) state.SkipWithError("\"Fine\" did not reach the last page");
  state.counters["pages"] = pages;
  state.counters["open_s"] = open.wall;
  state.counters["last_s"] = jumps.last.wall;
  state.counters["last_cpu_s"] = jumps.last.cpu;
  state.counters["any_s"] = jumps.any.wall;
  state.counters["any_cpu_s"] = jumps.any.cpu;
  state.counters["base_last_s"] = base.last.wall;
  state.counters["base_any_s"] = base.any.wall;
  // How many times the jump in the small preview's time a jump takes.
  state.counters["last_x_base"] = base.last.cpu > 0 ? jumps.last.cpu / base.last.cpu : 0;
  state.counters["any_x_base"] = base.any.cpu > 0 ? jumps.any.cpu / base.any.cpu : 0;
}
BENCHMARK(BM_PreviewJumps)->Arg(10000)->Arg(50000)->Iterations(3)->Unit(benchmark::kSecond);

// The layout alone, its pages shown first: the last page and random pages shown, and the pages a
// paint of the view looks at found, over A4 pages, beside the same in a
// layout of 1 000 pages.
double LayoutJumps(int pages) {
  report::TkvPreviewLayout layout;
  layout.SetPages(std::vector<QSize>(size_t(pages), QSize(794, 1123)));  // NOLINT(readability-magic-numbers): A4
  std::mt19937 random(1);
  std::uniform_int_distribution<int> page(1, pages);
  int found = 0;
  // The rows' tops are worked out once a zoom, when the pages are first
  // shown: not part of a jump.
  layout.ShowPage(1);
  const auto begin = std::chrono::steady_clock::now();
  for (int j = 0; j < kJumps; ++j) {
    layout.ShowPage(j == 0 ? pages : page(random));
    const auto [first, last] = layout.PagesBetween(0, layout.PanelSize().height(), 3);
    found += last - first + layout.CurrentPage();
  }
  benchmark::DoNotOptimize(found);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / kJumps;
}

void BM_PreviewLayoutJumps(benchmark::State &state) {
  const auto pages = int(state.range(0));
  double base = 0, jump = 0;
  for (auto _ : state) {
    base = LayoutJumps(kSmallList);
    jump = LayoutJumps(pages);
  }
  state.counters["pages"] = pages;
  state.counters["jump_us"] = jump * 1e6;
  state.counters["base_jump_us"] = base * 1e6;
  state.counters["x_base"] = base > 0 ? jump / base : 0;
}
BENCHMARK(BM_PreviewLayoutJumps)->Arg(10000)->Arg(50000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return bench::RunWithApplication(argc, argv); }
