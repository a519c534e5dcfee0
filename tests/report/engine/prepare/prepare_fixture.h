// What the preparation tests share: the texts a finished page draws with
// where they stand, memos and record sources made in a line (the component
// tests' own), and a fixture with an empty report of one template page.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "platform/vcl/consts.h"
#include "report/engine/component/kvreport.h"
#include "report/engine/data/kvdset.h"
#include "report/engine/model/kvglobals.h"
#include "tests/report/engine/component/report_fixture.h"

namespace report::testing {

// A text drawn on a finished page with its base point.
struct Piece {
  int x, y;
  QString text;
};

inline std::vector<Piece> Pieces(const TkvEMFPage *page) {
  std::vector<Piece> out;
  page->Picture->Enumerate([&](const vcl::TEmfRecord &r) {
    if (r.Type == vcl::EMR_EXTTEXTOUTW) out.push_back({r.TextPoint().X, r.TextPoint().Y, r.Text()});
    return true;
  });
  return out;
}

inline Piece PieceOf(const TkvEMFPage *page, const QString &text) {
  for (const Piece &p : Pieces(page))
    if (p.text == text) return p;
  ADD_FAILURE() << "no text " << text.toStdString();
  return {-1, -1, {}};
}

inline int YOf(const TkvEMFPage *page, const QString &text) { return PieceOf(page, text).y; }
inline int XOf(const TkvEMFPage *page, const QString &text) { return PieceOf(page, text).x; }

// Bottom margin that leaves `room` pixels between the top margin and the
// page footer of height `footer`.
inline int BottomMarginFor(const TkvPage &page, int room, int footer) {
  return page.HeightPixels() - page.Margins[1] - room - footer;
}

// A band of a cross table (header, data or footer): it stands across the
// page from `x`, `dx` wide; a data band names its column source.
inline TkvBandView *AddTableBand(TkvPage *page, int type, int x, int dx, const QString &source = {}) {
  TkvBandView *band = page->AddBand(type, 0, 500);
  band->x = x;
  band->dx = dx;
  if (!source.isEmpty()) band->FormatStr = source;
  return band;
}

class ReportTest : public ::testing::Test {
 protected:
  TkvEngineStateGuard engine_;
  vcl::TComponent owner{nullptr};
  TkvReport *report = new TkvReport(&owner);
  TkvPage *page = report->Pages().Page(0);

  // A page for sub-reports: one row "Voce n" per row of `source`.
  TkvPage *InnerPage(const QString &source) {
    TkvPage *inner = report->Pages().AddPage();
    inner->AddBand(btMasterData, 50, 20)->FormatStr = source;
    AddMemo(inner, 10, 50, 100, 20, "Voce [LINE#]");
    return inner;
  }

  QStringList AllTexts() {
    QStringList out;
    for (int i = 0; i < report->EMFPages().Count(); ++i) out << report->EMFPages().Page(i)->Texts();
    return out;
  }
};

// The texts of a finished page that begin with `prefix`, with where they
// stand.
inline std::vector<Piece> PiecesOf(const TkvEMFPage *page, const QString &prefix) {
  std::vector<Piece> out;
  for (const Piece &p : Pieces(page))
    if (p.text.startsWith(prefix)) out.push_back(p);
  return out;
}

inline QStringList Numbered(const QString &prefix, int from, int to) {
  QStringList out;
  for (int i = from; i <= to; ++i) out << prefix + QString::number(i);
  return out;
}

inline QStringList TextsOf(const std::vector<Piece> &pieces) {
  QStringList out;
  for (const Piece &p : pieces) out << p.text;
  return out;
}

}  // namespace report::testing
