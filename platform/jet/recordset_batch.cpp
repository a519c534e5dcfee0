// A live recordset's rows read ahead of its cursor, several in one
// statement (see Recordset::Impl::Batch).
#include <algorithm>

#include "platform/jet/recordset_impl.h"

namespace jet {

namespace {

// Rows read ahead in one statement.
constexpr int kBatchRows = 64;

}  // namespace

bool Recordset::Impl::ReadFromBatch(std::int64_t key) const {
  if (!batch || batch->gen != store->Generation() || batch->epoch != detail::RefreshEpoch()) return false;
  const auto found = batch->index.constFind(key);
  if (found == batch->index.cend()) return false;
  batch->rows.Read(*found, infos.size(), cached);
  cached_key = key;
  cached_gen = batch->gen;
  cached_epoch = batch->epoch;
  return true;
}

// Reads the rows of the ids from the cursor on, in the way it moves (back
// when it went back), as "SELECT rowid, <the row's columns> FROM <table>
// WHERE rowid IN (...)", or BETWEEN the first and the last when the ids
// follow one another.
void Recordset::Impl::ReadBatch() const {
  static const QString kOne = QStringLiteral(" WHERE rowid = ?1");
  static const QString kSelect = QStringLiteral("SELECT ");
  if (!row_sql.startsWith(kSelect) || !row_sql.endsWith(kOne)) return;
  static const QString kIn = [] {
    QStringList marks;
    for (int i = 1; i <= kBatchRows; ++i) marks << QStringLiteral("?%1").arg(i);
    return QStringLiteral(" WHERE rowid IN (%1)").arg(marks.join(QStringLiteral(", ")));
  }();
  static const QString kRange = QStringLiteral(" WHERE rowid BETWEEN ?1 AND ?2");
  const QString columns = row_sql.mid(kSelect.size(), row_sql.size() - kSelect.size() - kOne.size());
  const bool back = last_read_pos >= 0 && pos < last_read_pos;
  // Ids one after the other (a copy in its temporary table, a table
  // without gaps) are read as a range: one walk along the table rather
  // than a search for each id.
  const int low = back ? std::max(0, pos - (kBatchRows - 1)) : pos;
  int high = back ? pos : pos + (kBatchRows - 1);
  while (high > low && !Within(high)) --high;
  const bool range = keys_sorted && Within(low) && Within(high) &&
                     keys[static_cast<size_t>(high)] - keys[static_cast<size_t>(low)] == high - low;
  auto fresh = std::make_shared<Batch>();
  detail::Stmt &st = store->Cached(QStringLiteral("SELECT rowid, ") + columns + (range ? kRange : kIn));
  if (range) {
    st.Bind(1, rtl::Variant(static_cast<long long>(keys[static_cast<size_t>(low)])));
    st.Bind(2, rtl::Variant(static_cast<long long>(keys[static_cast<size_t>(high)])));
  } else {
    for (int i = 0; i < kBatchRows; ++i) {
      const int p = back ? pos - i : pos + i;
      st.Bind(i + 1,
              Within(p) ? rtl::Variant(static_cast<long long>(keys[static_cast<size_t>(p)])) : rtl::Variant::Null());
    }
  }
  try {
    while (st.Step()) {
      fresh->index.insert(st.Int(0), fresh->rows.size());
      fresh->rows.Add(st, 1, infos);
    }
  } catch (...) {
    st.Reset();
    throw;
  }
  st.Reset();
  fresh->gen = store->Generation();
  fresh->epoch = detail::RefreshEpoch();
  batch = fresh;
}

}  // namespace jet
