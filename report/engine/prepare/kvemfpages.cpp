// Finished pages: each opened with the paper of its template page, closed
// when complete, and its texts read back (see kvemfpages.h).
#include "report/engine/prepare/kvemfpages.h"

#include <algorithm>
#include <cmath>

#include "report/engine/prepare/kvpages.h"

namespace report {

// The finished page takes the template page's paper, except that any scale other than 100 on
// either axis makes it custom paper with the scaled size. For example, a PaperWidth of 2100 at
// ScaleX 50 gives lround(1050.0) = 1050. The metafile is sized by the template page's WidthPixels
// and HeightPixels, which divide by the scale. The canvas stays open for drawing until CloseFrom.
TkvEMFPage *TkvEMFPages::Add(const TkvPage &page) {
  auto emf = std::make_unique<TkvEMFPage>();
  const bool scaled = page.ScaleX != 100 || page.ScaleY != 100;
  emf->PaperSize = scaled ? kvCustomPaper : page.PaperSize;
  emf->PaperWidth = int(std::lround(page.PaperWidth * page.ScaleX / 100.0));
  emf->PaperHeight = int(std::lround(page.PaperHeight * page.ScaleY / 100.0));
  emf->Orientation = page.Orientation;
  emf->UseMargins = page.UseMargins != 0;
  emf->Geometry = page.PrinterGeometry;
  emf->Picture = std::make_unique<vcl::TMetafile>();
  emf->Picture->SetWidth(page.WidthPixels());
  emf->Picture->SetHeight(page.HeightPixels());
  emf->Canvas = std::make_unique<vcl::TMetafileCanvas>(emf->Picture.get());
  pages_.push_back(std::move(emf));
  return pages_.back().get();
}

// A negative `from` counts as 0. Pages whose canvas is already gone are skipped, so each page is
// closed and compacted at most once. Resetting the canvas ends drawing on that page.
void TkvEMFPages::CloseFrom(int from) {
  for (int i = std::max(0, from); i < Count(); ++i) {
    TkvEMFPage &page = *pages_[static_cast<size_t>(i)];
    if (page.Canvas == nullptr) continue;
    page.Canvas.reset();
    // A finished page is read again only when shown, printed or saved.
    if (page.Picture != nullptr) page.Picture->Compact();
  }
}

// Texts are read only from a closed page that has a picture; an open page gives an empty list.
QStringList TkvEMFPage::Texts() const {
  struct Piece {
    int y, x;
    QString text;
  };
  std::vector<Piece> pieces;
  if (Picture == nullptr || Canvas != nullptr) return {};
  Picture->Enumerate([&](const vcl::TEmfRecord &r) {
    if (r.Type == vcl::EMR_EXTTEXTOUTW || r.Type == vcl::EMR_EXTTEXTOUTA) {
      const vcl::TPoint p = r.TextPoint();
      pieces.push_back({p.Y, p.X, r.Text()});
    }
    return true;
  });
  // Texts are sorted top to bottom, then left to right. For example, (y10,x50), (y10,x5), (y3,x90)
  // becomes (y3,x90), (y10,x5), (y10,x50). The stable sort keeps record order for texts at the
  // same point.
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece &a, const Piece &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  QStringList out;
  for (const Piece &p : pieces) out << p.text;
  return out;
}

}  // namespace report
