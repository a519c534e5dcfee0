// The bare baseline of a printed list: the list's rows read with SQLite in
// the list's order, and its texts and lines drawn with QPainter into one
// recorded picture (QPicture) a page. The layout is the list's own
// template, read once: the page header, the group header and footer, the
// data band, the summary and the page footer with their memos' places,
// fonts, alignments and frame lines. A memo's text is its written text with
// each bracket replaced by the row's column it names (formatted as the
// memo's format word says: date, number with its decimals, yes/no), or the
// running sum of that column for a total; the page number, the date and the
// selection are filled in as well. What no column answers takes the first
// column its bracket names, so each row draws as many texts of about the
// same length as the list does.
#pragma once

#include <sqlite3.h>

#include <QDate>
#include <QFontMetrics>
#include <QPainter>
#include <QPicture>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "report/engine/component/kvreport.h"
#include "report/engine/model/kvclass.h"
#include "report/engine/model/kvformat.h"
#include "report/engine/prepare/kvpages.h"

namespace bench {

class BareList {
 public:
  // `report` holds the list's template.
  explicit BareList(report::TkvReport &report) {
    report::TkvPage *page = report.Pages().Page(0);
    const report::TkvPageLimits limits = page->Limits();
    top_ = limits.Top;
    bottom_ = limits.Bottom;
    std::vector<std::pair<report::TkvBandView *, Band *>> bands;
    for (const auto &v : page->Views) {
      auto *band = dynamic_cast<report::TkvBandView *>(v.get());
      if (band == nullptr) continue;
      Band *b = BandOf(band->GetBandType());
      if (b == nullptr) continue;
      b->dy = band->dy;
      b->top = band->y;
      b->new_page = (band->Flags & report::flBandNewPage) != 0;
      b->group = band->FormatStr;
      bands.emplace_back(band, b);
    }
    // An object belongs to the band its top lies in.
    for (const auto &v : page->Views) {
      auto *memo = dynamic_cast<report::TkvMemoView *>(v.get());
      if (memo == nullptr) continue;
      for (auto &[view, b] : bands) {
        if (memo->y < view->y || memo->y >= view->y + view->dy) continue;
        Memo m;
        m.x = memo->x;
        m.y = memo->y - view->y;
        m.dx = memo->dx;
        m.dy = memo->dy;
        m.font = memo->Font.ToQFont(vcl::TTextMetrics::Design);
        m.metrics = std::make_shared<QFontMetrics>(m.font);
        m.align = memo->GetHorzAlignment();
        m.frame = memo->FrameTyp;
        m.format = memo->Format;
        m.text = memo->Memo.Count() > 0 ? memo->Memo.Strings(0) : QString();
        b->memos.push_back(m);
        break;
      }
    }
  }

  // Reads `sql`'s rows from `db` and draws them; the pages made.
  int Run(sqlite3 *db, const char *sql) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return -1;
    columns_.clear();
    for (int c = 0; c < sqlite3_column_count(st); ++c)
      columns_[QString::fromUtf8(sqlite3_column_name(st, c)).toUpper()] = c;
    for (Band *band : {&header_, &footer_, &data_, &group_header_, &group_footer_, &summary_})
      for (Memo &m : band->memos) m.pieces = Pieces(m.text);
    group_pieces_ = Pieces(group_header_.group);
    pages_ = 0;
    bytes_ = 0;
    sums_.clear();
    QString group;
    bool any = false;
    while (sqlite3_step(st) == SQLITE_ROW) {
      row_ = st;
      const QString value = Expand(group_pieces_, 0);
      if (!any || value != group) {
        if (any && group_footer_.dy > 0) Print(group_footer_);
        if (any && group_header_.new_page) NewPage();
        group = value;
        ResetSums(group_footer_);
        if (group_header_.dy > 0) Print(group_header_);
      }
      any = true;
      Print(data_);
      Accumulate();
    }
    if (any) {
      if (group_footer_.dy > 0) Print(group_footer_);
      if (summary_.dy > 0) Print(summary_);
      ClosePage();
    }
    sqlite3_finalize(st);
    row_ = nullptr;
    return pages_;
  }
  // The recorded bytes of the pages of the last run.
  double PageBytes() const { return bytes_; }

 private:
  // A memo's text in pieces, read once for the statement's columns.
  enum Kind { kLiteral, kColumn, kSum, kPage, kTotalPages, kDate, kSelection, kCount };
  struct Piece {
    Kind kind = kLiteral;
    QString text;
    int column = -1;
  };
  struct Memo {
    int x = 0, y = 0, dx = 0, dy = 0;
    QFont font;
    int align = 0, frame = 0;
    std::int32_t format = 0;
    QString text;
    std::vector<Piece> pieces;
    std::shared_ptr<QFontMetrics> metrics;
    // The advances of the first kAdvances characters, -1 until measured.
    static constexpr int kAdvances = 256;
    std::shared_ptr<std::array<int, kAdvances>> advances = [] {
      auto table = std::make_shared<std::array<int, kAdvances>>();
      table->fill(-1);
      return table;
    }();
  };
  struct Band {
    int top = 0, dy = 0;
    bool new_page = false;
    QString group;
    std::vector<Memo> memos;
  };

  Band *BandOf(int type) {
    switch (type) {
      case report::btPageHeader:
        return &header_;
      case report::btPageFooter:
        return &footer_;
      case report::btMasterData:
        return &data_;
      case report::btGroupHeader:
        return &group_header_;
      case report::btGroupFooter:
        return &group_footer_;
      case report::btReportSummary:
        return &summary_;
      default:
        return nullptr;
    }
  }

  // The column a bracket names: itself, else the first name in brackets
  // within it; -1 for none.
  int ColumnOf(const QString &inner) const {
    const auto it = columns_.find(inner.toUpper());
    if (it != columns_.end()) return it->second;
    static const QRegularExpression name(QStringLiteral("\\[([A-Za-z_0-9]+)\\]"));
    const QRegularExpressionMatch m = name.match(inner);
    if (!m.hasMatch()) return -1;
    const auto named = columns_.find(m.captured(1).toUpper());
    return named != columns_.end() ? named->second : -1;
  }

  QString Formatted(int column, std::int32_t format) const {
    if (row_ == nullptr || sqlite3_column_type(row_, column) == SQLITE_NULL) return QString();
    switch (report::KvFormatKindOf(format)) {
      case report::fkDate:
        return QDate(1899, 12, 30).addDays(qint64(sqlite3_column_double(row_, column))).toString(u"dd/MM/yyyy");
      case report::fkBoolean:
        return sqlite3_column_int(row_, column) != 0 ? QStringLiteral("Si") : QStringLiteral("No");
      case report::fkNumber:
        return Number(sqlite3_column_double(row_, column), report::KvDecimalsOf(format));
      default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row_, column)));
    }
  }
  static QString Number(double value, int decimals) {
    QString text = QString::number(value, 'f', std::min(decimals, 6));
    text.replace(u'.', u',');
    return text;
  }

  // `text` as pieces: the texts between brackets and what each bracket
  // stands for.
  std::vector<Piece> Pieces(const QString &text) const {
    std::vector<Piece> pieces;
    qsizetype at = 0;
    while (at < text.size()) {
      const qsizetype open = text.indexOf(u'[', at);
      if (open < 0) break;
      int depth = 0;
      qsizetype close = open;
      for (; close < text.size(); ++close) {
        if (text[close] == u'[') ++depth;
        if (text[close] == u']' && --depth == 0) break;
      }
      if (open > at) pieces.push_back({kLiteral, text.mid(at, open - at)});
      const QString inner = text.mid(open + 1, close - open - 1);
      Piece p{kColumn, QString(), ColumnOf(inner)};
      if (inner == u"PAGE#") p.kind = kPage;
      if (inner == u"TOTALPAGES") p.kind = kTotalPages;
      if (inner == u"DATE" || inner == u"Scadute al") p.kind = kDate;
      if (inner == u"Selezione") p.kind = kSelection;
      if (inner == u"COUNT") p.kind = kCount;
      if (inner.startsWith(QLatin1String("SUM"))) p.kind = kSum;
      pieces.push_back(p);
      at = close + 1;
    }
    if (at < text.size()) pieces.push_back({kLiteral, text.mid(at)});
    return pieces;
  }

  QString Expand(const std::vector<Piece> &pieces, std::int32_t format) {
    QString out;
    for (const Piece &p : pieces) {
      switch (p.kind) {
        case kLiteral:
          out += p.text;
          break;
        case kColumn:
          if (p.column >= 0) out += Formatted(p.column, format);
          break;
        case kSum:
          out += Number(sums_[p.column], report::KvDecimalsOf(format));
          break;
        case kPage:
          out += QString::number(pages_ + 1);
          break;
        case kTotalPages:
          out += QStringLiteral("9999");
          break;
        case kDate:
          out += QDate::currentDate().toString(u"dd/MM/yyyy");
          break;
        case kSelection:
          out += QStringLiteral("Tutte le riviste");
          break;
        case kCount:
          out += QString::number(count_);
          break;
      }
    }
    return out;
  }

  void ResetSums(const Band &band) {
    for (const Memo &m : band.memos)
      for (const Piece &p : m.pieces)
        if (p.kind == kSum) sums_[p.column] = 0;
  }
  void Accumulate() {
    ++count_;
    for (const Band *band : {&group_footer_, &summary_})
      for (const Memo &m : band->memos)
        for (const Piece &p : m.pieces)
          if (p.kind == kSum && p.column >= 0) sums_[p.column] += sqlite3_column_double(row_, p.column);
  }

  // A text's width in the memo's font: the sum of its characters'
  // advances, each measured once (what a list of short Latin texts needs;
  // anything else is measured whole).
  static int Width(const Memo &m, const QString &text) {
    int width = 0;
    for (const QChar c : text) {
      if (c.unicode() >= Memo::kAdvances) return m.metrics->horizontalAdvance(text);
      int &advance = (*m.advances)[c.unicode()];
      if (advance < 0) advance = m.metrics->horizontalAdvance(c);
      width += advance;
    }
    return width;
  }

  void Draw(const Band &band, int y) {
    QPainter &p = *painter_;
    for (const Memo &m : band.memos) {
      const int top = y + m.y;
      if (m.frame & report::frTop) p.drawLine(m.x, top, m.x + m.dx, top);
      if (m.frame & report::frBottom) p.drawLine(m.x, top + m.dy, m.x + m.dx, top + m.dy);
      const QString text = Expand(m.pieces, m.format);
      if (text.isEmpty()) continue;
      if (font_ != &m.font) {
        p.setFont(m.font);
        font_ = &m.font;
      }
      const QFontMetrics &metrics = *m.metrics;
      int x = m.x + 2;
      if (m.align == report::adRight) x = m.x + m.dx - 2 - Width(m, text);
      if (m.align == report::adCenter) x = m.x + (m.dx - Width(m, text)) / 2;
      p.drawText(QPoint(x, top + (m.dy + metrics.ascent() - metrics.descent()) / 2), text);
    }
  }

  void Print(const Band &band) {
    if (!painter_ || y_ + band.dy > bottom_ - footer_.dy) NewPage();
    Draw(band, y_);
    y_ += band.dy;
  }
  void NewPage() {
    ClosePage();
    picture_ = std::make_unique<QPicture>();
    painter_ = std::make_unique<QPainter>(picture_.get());
    painter_->setPen(QPen(Qt::black, 1));
    font_ = nullptr;
    y_ = top_;
    Draw(header_, y_);
    y_ += header_.dy;
  }
  // A finished page is counted with its recorded bytes and let go: the
  // floor is the work of recording, and fifty thousand pictures of a
  // five-year journal would hold gigabytes.
  void ClosePage() {
    if (!painter_) return;
    Draw(footer_, bottom_ - footer_.dy);
    painter_->end();
    painter_.reset();
    ++pages_;
    bytes_ += double(picture_->size());
    picture_.reset();
  }

  Band header_, footer_, data_, group_header_, group_footer_, summary_;
  int top_ = 0, bottom_ = 0, y_ = 0, count_ = 0;
  std::map<QString, int> columns_;
  std::map<int, double> sums_;
  std::vector<Piece> group_pieces_;
  sqlite3_stmt *row_ = nullptr;
  int pages_ = 0;
  double bytes_ = 0;  // the finished pages' recorded bytes
  std::unique_ptr<QPicture> picture_;
  std::unique_ptr<QPainter> painter_;
  const QFont *font_ = nullptr;  // the font the painter has, once set on the page
};

}  // namespace bench
