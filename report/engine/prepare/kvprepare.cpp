// Preparation of a template page: the forming of finished pages band by
// band over the records (the bands themselves are built in kvbands.cpp).
//
// The walk follows the page's bands: title, page and column headers, up to
// three nested data loops (master, detail, subdetail) with their headers,
// footers and the groups of the master loop, then the column footer and the
// summary. A band that no longer fits moves to the next column or page; the
// page footer closes each finished page. Everything drawn goes onto the
// canvas of the current finished page.
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/rtl/exceptions.h"
#include "report/engine/data/kvdset.h"
#include "report/engine/expr/kvexpr.h"
#include "report/engine/model/kvglobals.h"
#include "report/engine/prepare/kvpages.h"
#include "report/engine/prepare/kvpass.h"
#include "report/engine/prepare/kvpreparation.h"

namespace report {

namespace {

bool IsFooterOfData(int type) {
  return type == btMasterFooter || type == btGroupFooter || type == btDetailFooter || type == btSubDetailFooter;
}

int DataTypeOfFooter(int type) {
  switch (type) {
    case btDetailFooter:
      return btDetailData;
    case btSubDetailFooter:
      return btSubDetailData;
    default:
      return btMasterData;
  }
}

}  // namespace

// ---- forming pages ----------------------------------------------------------------

void TkvPage::FormPage(TkvPreparePass &pass) {
  if (!Prepared) return;
  TkvPreparation(*this, pass).FormPage();
}

// A band with the split option prints in parts when it does not fit, unless
// it holds table columns (drawn at its y afterwards) or sub-reports: these
// run below their view once the band's objects have drawn and break the
// page themselves, so the band moves on whole, as any other.
bool TkvPreparation::Splits(const TkvBand *band) {
  if (!band->Split || band->HoldsTable()) return false;
  return std::none_of(band->Objects.begin(), band->Objects.end(),
                      [band](TkvView *v) { return v->Parent == band && v->AsSubReport() != nullptr; });
}

void TkvPreparation::AddFinishedPage() {
  r_.EMFPages().Add(p_);
  s_.CurPageIndex = r_.EMFPages().Count() - 1;
}

void TkvPreparation::PrintPageFooters(int from) {
  // Every page still open from `from` on gets its footer, then is closed.
  for (int i = from; i < r_.EMFPages().Count(); ++i) {
    if (r_.EMFPages().Page(i)->Canvas == nullptr) continue;
    s_.CurPageIndex = i;
    PrintType(btPageFooter);
  }
}

void TkvPreparation::FormPage() {
  TkvEngineState &engine = E();
  engine.CurPage = &p_;
  const TkvPageLimits l = p_.Limits();
  if (s_.CarryOver && s_.KeptCurY == s_.KeptCurBottomY) {
    s_.CarryOver = false;
    s_.FooterPrinted = false;
    r_.EMFPages().CloseFrom(s_.CurPageIndex);
    s_.CurPageIndex = r_.EMFPages().Count();
  }
  const bool continuing = s_.CarryOver && Current() != nullptr;
  const bool footers_done = continuing && s_.FooterPrinted;
  p_.CurBottomY = footers_done ? s_.KeptCurBottomY : p_.BottomLimit();
  // The first column is set before anything draws, so that the overlay and
  // the objects outside every band sit where designed, as on further pages.
  p_.ColumnIndex = 0;
  p_.ColumnX = l.Left;
  column_closed_ = false;
  const int opened = pages_opened_;
  StartMasterForTable();
  if (continuing) {
    p_.CurY = s_.KeptCurY;
  } else {
    AddFinishedPage();
    p_.CurY = l.Top;
    PrintType(btOverlay);
    PrintType(btNone);
  }
  fresh_y_ = continuing ? -1 : p_.CurY;
  PrintType(btReportTitle);
  // Without a title the headers open the page as on every further page;
  // a new page or column since the page began printed its own already.
  bool new_page = pages_opened_ != opened;
  bool new_column = new_page || p_.ColumnIndex != 0;
  const bool opens = p_.CurY == fresh_y_;
  if (!opens && !new_column) {
    // Headers that no longer fit below the title open the next page.
    const int height =
        (p_.HeaderOnFirstPage ? FooterHeight(p_.Band(btPageHeader)) : 0) + FooterHeight(p_.Band(btColumnHeader));
    if (height > 0 && CheckPageBreak(p_.CurY, height, true)) {
      ForceBreak();
      new_page = pages_opened_ != opened;
      new_column = true;
    }
  }
  opening_ = opens;
  if (p_.HeaderOnFirstPage && !new_page) PrintType(btPageHeader);
  if (!new_column) PrintType(btColumnHeader);
  opening_ = false;
  if (opens) fresh_y_ = p_.CurY;

  levels_ = 0;
  for (int level = 1; level <= 3; ++level)
    if (p_.Band(btMasterData + 3 * (level - 1))->HasObjects()) levels_ = level;
  groups_ = p_.Band(btGroupHeader)->HasObjects();
  queue_.clear();
  if (levels_ > 0) DoLoop(1);
  if (Failed()) return;

  PrintType(btColumnFooter);
  PrintType(btReportSummary);
  s_.KeptCurY = p_.ColumnIndex > 0 ? p_.BottomLimit() : p_.CurY;
  s_.KeptCurBottomY = p_.CurBottomY;
  p_.ColumnIndex = 0;
  p_.ColumnX = l.Left;
  const int counter = s_.CurPageIndex;
  const bool skip_footers = s_.CarryOver && s_.FooterPrinted;
  s_.FooterPrinted = p_.FooterOnLastPage != 0 && p_.Band(btPageFooter)->HasObjects();
  if (s_.FooterPrinted && !skip_footers) PrintPageFooters(counter);
  s_.CurPageIndex = counter + 1;
}

void TkvPreparation::NewPage() {
  TkvEngineState &engine = E();
  if (host_ != nullptr) {
    const int shift = p_.ColumnX - host_->p_.ColumnX;
    // The host's page closes below what this page and the ones beside it
    // printed on it.
    host_->running_bottom_ = std::max({host_->running_bottom_, p_.CurY, running_bottom_});
    engine.CurPage = &host_->p_;
    host_->NewPage();
    engine.CurPage = &p_;
    p_.CurY = host_->p_.CurY;
    p_.CurBottomY = host_->SubsBottom();
    p_.ColumnX = host_->p_.ColumnX + shift;
    fresh_y_ = p_.CurY;
    return;
  }
  r_.Progress(s_.CurPageIndex + 1);
  ++pages_opened_;
  // Sub-reports that break the page close it below their rows.
  p_.CurY = std::max(p_.CurY, running_bottom_);
  PrintType(btColumnFooter);
  const TkvPageLimits l = p_.Limits();
  p_.ColumnIndex = 0;
  p_.ColumnX = l.Left;
  if (!(s_.CarryOver && s_.FooterPrinted)) PrintPageFooters(s_.CurPageIndex);
  r_.EMFPages().CloseFrom(s_.CurPageIndex);
  p_.CurBottomY = p_.BottomLimit();
  AddFinishedPage();
  s_.CarryOver = false;
  column_closed_ = false;
  opening_ = true;
  PrintType(btOverlay);
  p_.CurY = l.Top;
  PrintType(btPageHeader);
  PrintType(btColumnHeader);
  opening_ = false;
  fresh_y_ = p_.CurY;
  if (running_bottom_ >= 0) running_bottom_ = p_.CurY;
}

bool TkvPreparation::CheckPageBreak(int y, int height, bool test_only) {
  if (p_.CurBottomY >= y + height + ColumnFooterHeight()) return false;
  if (test_only) return true;
  // Below a band taller than the page no column has room left.
  if (p_.ColumnIndex < p_.Columns - 1 && p_.ColumnTopY < p_.CurBottomY - ColumnFooterHeight()) {
    PrintType(btColumnFooter);
    ++p_.ColumnIndex;
    p_.ColumnX += p_.ColumnWidth + p_.ColumnGap;
    p_.CurY = p_.ColumnTopY;
    column_closed_ = false;
    opening_ = true;
    PrintType(btColumnHeader);
    opening_ = false;
    fresh_y_ = p_.CurY;
  } else {
    NewPage();
  }
  return true;
}

// The height a band takes once its stretched memos have their text, the
// objects below a grown memo moved down by its growth. With `push` they
// keep the new place until the band has drawn; without, only the height
// counts it.
int TkvPreparation::MeasureBand(TkvBand *band, bool push) {
  int height = band->dy;
  if (!band->Stretched) return height;
  TkvEngineState &engine = E();
  vcl::TCanvas *canvas = Current() != nullptr ? Current()->Canvas.get() : nullptr;
  struct Growth {
    TkvMemoView *memo;
    int designed_dy;
    int growth;
  };
  std::vector<Growth> grown;
  const bool saved_calc = engine.Calculating;
  engine.Calculating = true;
  for (TkvView *v : band->Objects) {
    auto *memo = dynamic_cast<TkvMemoView *>(v);
    if (memo == nullptr || memo->Parent != band) continue;
    engine.CurBand = band;
    memo->DrawMode = TkvCustomMemoView::dmMeasure;
    memo->Draw(canvas);
    memo->DrawMode = TkvCustomMemoView::dmDraw;
    int dy = memo->dy;
    if ((memo->Flags & flStretched) && memo->DisplayLines.Count() > 0) dy = std::max(dy, memo->TextHeight());
    if (dy != memo->dy) grown.push_back({memo, memo->dy, dy - memo->dy});
    if (push) memo->dy = dy;
    height = std::max(height, memo->y + dy);
  }
  engine.Calculating = saved_calc;
  std::map<const TkvView *, int> moved;  // without `push`: how far each object would move
  for (const Growth &g : grown) {
    const int left = g.memo->x, right = g.memo->x + g.memo->dx;
    const int memo_y = g.memo->y + moved[g.memo];
    for (TkvView *o : band->Objects) {
      if (o == g.memo || o->Parent != band) continue;
      const bool below = o->y + moved[o] >= memo_y + g.designed_dy;
      const bool within = (o->x >= left && o->x <= right) || (o->x + o->dx >= left && o->x + o->dx <= right);
      if (!below || !within) continue;
      (push ? o->y : moved[o]) += g.growth;
      const auto own = std::find_if(grown.begin(), grown.end(), [o](const Growth &h) { return h.memo == o; });
      height = std::max(height, o->y + moved[o] + o->dy + (!push && own != grown.end() ? own->growth : 0));
    }
  }
  return height;
}

void TkvPreparation::DrawEmptyRow(TkvBand *band) {
  TkvEMFPage *page = Current();
  if (page == nullptr || page->Canvas == nullptr) return;
  const int shift = p_.ColumnX - p_.LeftLimit();
  for (TkvView *v : band->Objects) {
    if (v->Parent != band) continue;
    const int sx = v->x, sy = v->y;
    v->x += shift;
    v->y += p_.CurY;
    v->Canvas = page->Canvas.get();
    v->CalcDrawRect();
    v->DrawBackground();
    v->DrawFrame();
    v->x = sx;
    v->y = sy;
  }
  p_.CurY += band->dy;
}

// Empty rows of a data band (frames and backgrounds) down to the room
// `reserved` for the footers still to come.
void TkvPreparation::FillEmptyRows(TkvBand *band, int reserved) {
  // A sub-report's page is formed ahead of printing: it has no room to fill.
  if (band->dy <= 0 || delayed_) return;
  // The column footer keeps its room below every band, the footers too.
  reserved += ColumnFooterHeight();
  while (!Failed() && p_.CurBottomY - p_.CurY - reserved >= band->dy) DrawEmptyRow(band);
}

void TkvPreparation::DrawBand(TkvBand *band) {
  if (Stopped() && Failed()) return;
  TkvEngineState &engine = E();
  engine.CurBand = band;
  std::vector<std::array<int, 3>> geometry;
  geometry.reserve(band->Objects.size());
  for (TkvView *v : band->Objects) geometry.push_back({v->x, v->y, v->dy});
  const int height = MeasureBand(band, true);
  band->CalculatedHeight = height;
  const bool own_place = band->Typ == btPageFooter || band->Typ == btOverlay || band->Typ == btNone;
  // The column footer closes a column: every break keeps its room, and a
  // break asked for it would print it again, column after column.
  const bool breaks = !own_place && band->Typ != btColumnFooter;
  const bool holds_table = band->HoldsTable();
  const bool splits = Splits(band);
  if (breaks && !splits && MayBreak()) CheckPageBreak(p_.CurY, height, false);
  if (!own_place) band->y = p_.CurY;
  // Below a band taller than the page the column footer stands at its end.
  if (band->Typ == btColumnFooter) band->y = std::min(band->y, p_.CurBottomY - height);
  if (band->Typ == btOverlay) band->y = band->View != nullptr ? band->View->y : 0;
  if (band->Typ == btNone) band->y = 0;

  engine.BandStretched = band->Stretched;
  engine.BandOldHeight = band->dy;
  engine.BandNewHeight = height;
  const bool split = splits && breaks && CheckPageBreak(p_.CurY, height, true);
  std::vector<TkvSubReportView *> outer_subs;
  outer_subs.swap(subs_);
  if (split) {
    SplitBand(band);
  } else {
    for (TkvView *v : band->Objects) {
      if (v->Parent != band || Failed()) continue;
      DrawObject(band, v, band->y + v->y,
                 band->Stretched ? TkvCustomMemoView::dmDrawPrepared : TkvCustomMemoView::dmDraw);
    }
  }
  if (!subs_.empty()) RunSubReports(band, band->y + height);
  subs_.swap(outer_subs);
  engine.BandStretched = false;
  if (!own_place && !Failed() && holds_table) PrintTable(band);
  for (size_t i = 0; i < band->Objects.size(); ++i) {
    band->Objects[i]->x = geometry[i][0];
    band->Objects[i]->y = geometry[i][1];
    band->Objects[i]->dy = geometry[i][2];
  }
  band->Printed = true;
  if (sub_end_ >= 0) {
    // After a break the band's own rows are on an earlier page.
    if (!own_place) p_.CurY = sub_broke_ ? sub_end_ : std::max(sub_end_, band->y + height);
    sub_end_ = -1;
    sub_broke_ = false;
  } else if (!own_place && !split) {
    p_.CurY += height;
  }
}

// A table printed across a band above the master data band runs its
// columns while the master source has rows: that source starts at its
// first row for it, wherever an earlier page or pass left it.
void TkvPreparation::StartMasterForTable() {
  TkvBand *table = p_.Band(btTableData);
  TkvBand *master = p_.Band(btMasterData);
  if (!table->HasObjects() || table->DataSource == nullptr || master->DataSource == nullptr) return;
  for (int type = btReportTitle; type < btTableHeader; ++type) {
    for (TkvBand *b = p_.Band(type); b != nullptr; b = b->Next) {
      if (b->Typ == btMasterData || b->View == nullptr || b->y >= master->y) continue;
      if (b->HoldsTable()) {
        Move(master, opFirst);
        return;
      }
    }
  }
}

// The cross objects of one table band that lie in the horizontal band,
// drawn at page x `x`.
void TkvPreparation::DrawCross(TkvBand *band, int table_type, int x) {
  TkvBand *table = p_.Band(table_type);
  for (TkvView *v : band->Objects) {
    if (v->Parent != table || Failed()) continue;
    const int sx = v->x;
    v->x += x - (p_.ColumnX - p_.LeftLimit());
    DrawObject(table, v, band->y + v->y, TkvCustomMemoView::dmDraw);
    v->x = sx;
  }
}

// Table bands print across the horizontal band that holds their cross
// objects: the header, one column per row of the table source, the footer.
void TkvPreparation::PrintTable(TkvBand *band) {
  if (in_table_) return;
  in_table_ = true;
  TkvBand *header = p_.Band(btTableHeader);
  TkvBand *data = p_.Band(btTableData);
  TkvBand *footer = p_.Band(btTableFooter);
  TkvDataset *master = p_.Band(btMasterData)->DataSource;
  p_.ColumnNumber = 1;
  // The table begins with its row, in the row's column; x is where it draws
  // on the page, so the right limit is checked against what truly prints.
  const TkvPageLimits l = p_.Limits();
  int x = (header->HasObjects() ? header->x : (data->HasObjects() ? data->x : footer->x)) + p_.ColumnX - l.Left;
  if (header->HasObjects()) {
    DrawCross(band, btTableHeader, x);
    x += header->dx;
  }
  // A column past the right limit goes on the next finished page (made when
  // there is none yet) at the same height, from the page's left limit.
  const int start_page = s_.CurPageIndex;
  auto fit = [&](const TkvBand *table) {
    if (l.Right >= x + table->dx) return;
    const int next = s_.CurPageIndex + 1;
    if (next >= r_.EMFPages().Count()) {
      const int y = p_.CurY;
      r_.EMFPages().Add(p_);
      s_.CurPageIndex = next;
      r_.Progress(next + 1);
      // The page opens as every page does, in its first column; the row's
      // own column is kept for the bands that follow it.
      const int column_x = p_.ColumnX;
      p_.ColumnX = l.Left;
      opening_ = true;
      PrintType(btOverlay);
      p_.CurY = l.Top;
      PrintType(btPageHeader);
      opening_ = false;
      p_.ColumnX = column_x;
      p_.CurY = y;
      E().CurBand = band;
    } else {
      s_.CurPageIndex = next;
    }
    x = l.Left;
    if (p_.RepeatTableHeader && header->HasObjects()) {
      DrawCross(band, btTableHeader, x);
      x += header->dx;
    }
  };
  TkvDataset *source = data->DataSource;
  if (source != nullptr && master != nullptr) {
    source->First();
    r_.DataSetWork(data, opFirst);
    data->Aggregates.Reset(0);
    const bool master_done = master->Eof();
    for (int column = 1; !Stopped(); ++column) {
      // Columns while the source has rows; after the master rows, no more
      // than they filled.
      const int filled = data->Aggregates.MaxColumns();
      if (source->Eof() || (master_done && filled > 0 && column > filled)) break;
      fit(data);
      DrawCross(band, btTableData, x);
      x += data->dx;
      ++p_.ColumnNumber;
      // The columns' sums run over the master rows; a title or a header
      // printing the table across adds nothing to them.
      if (!master_done && band->Typ == btMasterData) data->Aggregates.Accumulate(Expr(), true);
      source->Next();
      r_.DataSetWork(data, opNext);
    }
  }
  if (footer->HasObjects()) {
    fit(footer);
    DrawCross(band, btTableFooter, x);
  }
  s_.CurPageIndex = start_page;
  E().CurBand = band;
  in_table_ = false;
}

// Draws one object of a band at page y `y` (column shift applied); memos in
// `mode`. An exception stops preparation with its message.
void TkvPreparation::DrawObject(TkvBand *band, TkvView *v, int y, int mode) {
  TkvEngineState &engine = E();
  TkvEMFPage *page = Current();
  vcl::TCanvas *canvas = page != nullptr ? page->Canvas.get() : nullptr;
  TkvCustomMemoView *memo = v->AsCustomMemo();
  if (memo != nullptr) memo->DrawMode = std::uint8_t(mode);
  const int sx = v->x, sy = v->y;
  v->x += p_.ColumnX - p_.LeftLimit();
  v->y = y;
  engine.CurView = v;
  engine.CurBand = band;
  try {
    r_.DrawingObject(v);
    if (TkvSubReportView *sub = v->AsSubReport()) {
      v->x = sx;
      v->y = sy;
      subs_.push_back(sub);
      return;
    }
    v->Draw(canvas);
  } catch (const rtl::Exception &e) {
    KvReportError(r_, QStringLiteral("Errore. ") + e.Message());
  }
  v->x = sx;
  v->y = sy;
  if (memo != nullptr) memo->DrawMode = TkvCustomMemoView::dmDraw;
}

void TkvPreparation::PrintBand(TkvBand *band) {
  if (band == nullptr || Failed()) return;
  if (delayed_ && !replaying_) {
    if (band->HasObjects() || band->EmptyRow) entries_.push_back({band, band->EmptyRow, {}});
    return;
  }
  TkvEngineState &engine = E();
  if (band->HasObjects()) {
    if (band->View != nullptr) r_.BeforePrint(band->View);
    if (band->View != nullptr && !band->View->Visible) return;
  }
  if (band->EmptyRow) {
    DrawEmptyRow(band);
    return;
  }
  if (band->Typ == btColumnFooter) {
    if (column_closed_) return;
    column_closed_ = true;
  }
  if (band->Typ == btColumnHeader) p_.ColumnTopY = p_.CurY;
  if (band->Typ == btPageFooter) band->y = p_.CurBottomY;
  if (!band->HasObjects()) return;

  // Footers show the last row of what they close: a loop that went on to
  // the next row steps back for them. At the end of the source the dataset
  // still stands on its last row.
  TkvDataset *source = nullptr;
  if (IsFooterOfData(band->Typ)) {
    TkvDataset *s = p_.Band(DataTypeOfFooter(band->Typ))->DataSource;
    if (s != nullptr && !s->Eof()) {
      source = s;
      source->Prior();
      r_.DataSetWork(p_.Band(DataTypeOfFooter(band->Typ)), opPrior);
    }
  }

  const bool own_place =
      band->Typ == btPageFooter || band->Typ == btOverlay || band->Typ == btNone || band->Typ == btColumnFooter;
  if (!own_place && !Splits(band) && MayBreak()) {
    int height = MeasureBand(band, false);
    if (band->IsDataBand())
      for (TkvBand *n = band->Next; n != nullptr && n->DataSource == nullptr; n = n->Next)
        height += MeasureBand(n, false);
    if (p_.CurBottomY < p_.CurY + height) ForceBreak();
  }
  engine.CurBand = band;
  DrawBand(band);
  if (band->IsDataBand())
    for (TkvBand *n = band->Next; n != nullptr && n->DataSource == nullptr && !Failed(); n = n->Next) DrawBand(n);

  if (source != nullptr) {
    source->Next();
    r_.DataSetWork(p_.Band(DataTypeOfFooter(band->Typ)), opNext);
  }
  if (band->ForceNewPage && !band->IsDataBand() && band->Typ != btGroupHeader && !own_place && !Failed()) NewPage();
}

void TkvPreparation::PrintQueue() {
  while (!queue_.empty() && !Failed()) {
    TkvBand *band = queue_.front();
    queue_.pop_front();
    if (band->HasObjects()) PrintBand(band);
    // A group header that waited for its first row counts its printing.
    if (band->Typ == btGroupHeader)
      Later([band] {
        ++band->RowNumber;
        ++band->RowThrough;
      });
  }
}

bool TkvPreparation::EvaluateGroup(TkvBand *header, rtl::Variant &value) {
  E().CurBand = header;
  try {
    value = Expr().Evaluate(header->GroupCondition);
  } catch (const rtl::Exception &e) {
    KvReportError(r_, QStringLiteral("Errore. ") + e.Message());
    return false;
  }
  return !Failed();
}

// First or Next on a data band's source, told to the report; a source that
// fails stops preparation with its message.
bool TkvPreparation::Move(TkvBand *band, TkvDataSetOperation op) {
  // The replay moves the source again, so that each band prints its row.
  if (delayed_ && !replaying_) entries_.push_back({nullptr, false, [this, band, op] { Move(band, op); }});
  try {
    if (op == opFirst) {
      band->DataSource->First();
    } else {
      band->DataSource->Next();
    }
  } catch (const rtl::Exception &e) {
    KvReportError(r_, e.Message());
    return false;
  }
  r_.DataSetWork(band, op);
  return true;
}

// ---- errors ------------------------------------------------------------------------

void KvReportError(TkvPrepareHost &host, const QString &message) {
  TkvEngineState &engine = kvEngine();
  if (engine.ErrorText.isEmpty()) {
    // Dressed through the slot the report installs for the pass; without a
    // pass the message stays as it is.
    kvSetError(message);
  }
  host.SetTerminated(true);
}

}  // namespace report
