// The distinct values of a set's columns, read in one pass: a grid that
// sizes its columns to their widest text needs each value once, not each
// row through the cursor.
#include <functional>
#include <string>
#include <string_view>

#include "platform/jet/recordset_impl.h"

namespace jet {

namespace {

// The values met so far in one column, told apart by their stored parts
// (kind and bytes), so that a value seen again is not made again. The parts
// are kept one after the other in one buffer, found through an open hash
// table: a column meets as many values as the set has rows.
class DistinctColumn {
 public:
  DistinctColumn() : slots_(kFirstSlots, kEmpty) {}

  void Add(const detail::ColumnParts &p) {
    key_.assign(1, static_cast<char>(p.kind));
    switch (p.kind) {
      case detail::ColumnParts::kNull:
        break;
      case detail::ColumnParts::kText:
      case detail::ColumnParts::kBytes:
        if (p.size > 0) key_.append(p.data, static_cast<size_t>(p.size));
        break;
      case detail::ColumnParts::kBoolean:
      case detail::ColumnParts::kInteger:
      case detail::ColumnParts::kInt64:
        key_.append(reinterpret_cast<const char *>(&p.integer), sizeof p.integer);
        break;
      default:
        key_.append(reinterpret_cast<const char *>(&p.real), sizeof p.real);
        break;
    }
    const size_t hash = std::hash<std::string_view>{}(key_);
    // A slot holds the entry's number and the upper half of its hash, so
    // that probing past other values does not read their parts.
    const std::uint64_t tag = hash >> kTagShift << kTagShift;
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const std::uint64_t slot = slots_[at];
      if (slot == kEmpty) break;
      if ((slot & ~kEntryMask) != tag) continue;
      const Entry &e = entries_[slot & kEntryMask];
      if (std::string_view(keys_).substr(e.start, e.size) == key_) return;
    }
    entries_.push_back({tag, keys_.size(), key_.size(), hash});
    keys_ += key_;
    values_.push_back(p.ToVariant());
    if (entries_.size() * 2 > slots_.size()) Grow();
    Place(entries_.size() - 1);
  }
  std::vector<rtl::Variant> Take() { return std::move(values_); }

 private:
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  static constexpr int kTagShift = 32;
  static constexpr std::uint64_t kEntryMask = 0xffffffff;
  static constexpr size_t kFirstSlots = 64;
  struct Entry {
    std::uint64_t tag;
    size_t start, size, hash;
  };
  void Place(size_t entry) {
    const size_t mask = slots_.size() - 1;
    size_t at = entries_[entry].hash & mask;
    while (slots_[at] != kEmpty) at = (at + 1) & mask;
    slots_[at] = entries_[entry].tag | entry;
  }
  void Grow() {
    slots_.assign(slots_.size() * 2, kEmpty);
    for (size_t i = 0; i + 1 < entries_.size(); ++i) Place(i);
  }
  std::string key_;
  std::string keys_;
  std::vector<Entry> entries_;
  std::vector<std::uint64_t> slots_;
  std::vector<rtl::Variant> values_;
};

}  // namespace

std::vector<std::vector<rtl::Variant>> Recordset::DistinctValues(const std::vector<int> &fields) const {
  CheckOpen();
  const int count = static_cast<int>(d_->infos.size());
  for (const int f : fields)
    if (f < 0 || f >= count)
      detail::Raise(kErrItemNotFound, QStringLiteral("Item not found in this collection."),
                    QStringLiteral("DAO.Fields"));
  std::vector<DistinctColumn> columns(fields.size());
  if (d_->live) {
    // The statement the set was taken from, its row id first and the fields
    // after it; a row counts when the set lists its id (rows added since
    // by others do not, rows deleted since are not there).
    detail::Stmt st = d_->store->Prepare(d_->source_sql);
    st.BindAll(d_->params);
    while (st.Step()) {
      if (d_->PositionOf(st.Int(0)) < 0) continue;
      for (size_t i = 0; i < fields.size(); ++i)
        columns[i].Add(st.Parts(fields[i] + 1, d_->infos[static_cast<size_t>(fields[i])].type));
    }
  } else if (d_->rows) {
    std::vector<detail::ColumnParts> row;
    for (const std::int64_t key : d_->keys) {
      d_->rows->ReadParts(static_cast<size_t>(key - 1), d_->infos.size(), row);
      for (size_t i = 0; i < fields.size(); ++i) columns[i].Add(row[static_cast<size_t>(fields[i])]);
    }
  }
  std::vector<std::vector<rtl::Variant>> out;
  out.reserve(columns.size());
  for (DistinctColumn &c : columns) out.push_back(c.Take());
  return out;
}

}  // namespace jet
