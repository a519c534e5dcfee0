// The row ids of a set, read lazily for a whole table (see KeyList).
#include <algorithm>
#include <limits>

#include "platform/jet/jeterror.h"
#include "platform/jet/recordset_impl.h"

namespace jet {

namespace {

// The first page of a lazy list, and the largest: pages double in between,
// so a list read whole costs a few statements more than one.
constexpr size_t kFirstPage = 64;
constexpr size_t kLargestPage = 65536;
// Ids this close to the end are read from the end instead of in pages.
constexpr long long kNearTheEnd = 256;

// A statement of the store's cache with its parameters bound, reset when
// the work with it is over (done, stopped early or failed).
class Bound {
 public:
  Bound(detail::Store &store, const QString &sql, std::initializer_list<long long> values) : st_(store.Cached(sql)) {
    int i = 0;
    for (const long long v : values) st_.Bind(++i, rtl::Variant(v));
  }
  ~Bound() { st_.Reset(); }
  Bound(const Bound &) = delete;
  Bound &operator=(const Bound &) = delete;
  detail::Stmt *operator->() const { return &st_; }

 private:
  detail::Stmt &st_;
};

long long CountOf(detail::Store &store, const QString &sql, std::initializer_list<long long> values) {
  const Bound st(store, sql, values);
  return st->Step() ? st->Int(0) : 0;
}

}  // namespace

KeyList::Data &KeyList::Own() {
  if (!data_) {
    data_ = std::make_shared<Data>();
  } else if (data_.use_count() > 1) {
    data_ = std::make_shared<Data>(*data_);
  }
  return *data_;
}

void KeyList::OpenLazily(const std::shared_ptr<detail::Store> &store, const QString &table) {
  data_ = std::make_shared<Data>();
  const long long top = CountOf(*store,
                                QStringLiteral("SELECT coalesce(max(rowid), %1) FROM %2")
                                    .arg(std::numeric_limits<std::int64_t>::min())
                                    .arg(table),
                                {});
  if (top == std::numeric_limits<std::int64_t>::min()) return;  // no rows
  Data &d = *data_;
  d.lazy = true;
  d.store = store;
  d.table = table;
  d.after = std::numeric_limits<std::int64_t>::min();
  d.bound = top;
  d.page = kFirstPage;
}

void KeyList::ReadPage() const {
  Data &d = *data_;
  size_t got = 0;
  {
    const Bound st(
        *d.store,
        QStringLiteral("SELECT rowid FROM %1 WHERE rowid > ?1 AND rowid <= ?2 ORDER BY rowid LIMIT ?3").arg(d.table),
        {d.after, d.bound, static_cast<long long>(d.page)});
    while (st->Step()) {
      d.head.push_back(st->Int(0));
      ++got;
    }
  }
  if (got > 0) d.after = d.head.back();
  if (got < d.page) {
    // All read: the ids added since follow.
    d.lazy = false;
    d.head.insert(d.head.end(), d.tail.begin(), d.tail.end());
    d.tail.clear();
    d.store.reset();
    return;
  }
  if (d.rest >= 0) d.rest = std::max(0LL, d.rest - static_cast<long long>(got));
  d.page = std::min(d.page * 2, kLargestPage);
}

long long KeyList::Rest() const {
  Data &d = *data_;
  if (d.rest < 0) {
    // The table's count comes from its smallest b-tree, faster than
    // counting a range of ids.
    const long long all = CountOf(*d.store, QStringLiteral("SELECT count(*) FROM %1").arg(d.table), {});
    const long long read =
        d.head.empty()
            ? 0
            : CountOf(*d.store, QStringLiteral("SELECT count(*) FROM %1 WHERE rowid <= ?1").arg(d.table), {d.after});
    const long long added =
        CountOf(*d.store, QStringLiteral("SELECT count(*) FROM %1 WHERE rowid > ?1").arg(d.table), {d.bound});
    d.rest = std::max(0LL, all - read - added);
  }
  return d.rest;
}

bool KeyList::ReadFromEnd(long long back, std::int64_t &key) const {
  const Data &d = *data_;
  const Bound st(
      *d.store,
      QStringLiteral("SELECT rowid FROM %1 WHERE rowid > ?1 AND rowid <= ?2 ORDER BY rowid DESC LIMIT 1 OFFSET ?3")
          .arg(d.table),
      {d.after, d.bound, back});
  if (!st->Step()) return false;
  key = st->Int(0);
  return true;
}

void KeyList::Complete() const {
  while (data_ && data_->lazy) ReadPage();
}

size_t KeyList::size() const {
  if (!data_) return 0;
  if (!data_->lazy) return data_->head.size();
  return data_->head.size() + static_cast<size_t>(Rest()) + data_->tail.size();
}

bool KeyList::Has(size_t i) const {
  while (data_) {
    const Data &d = *data_;
    if (i < d.head.size()) return true;
    if (!d.lazy) return false;
    if (d.rest >= 0) return i < size();
    ReadPage();
  }
  return false;
}

std::int64_t KeyList::operator[](size_t i) const {
  while (data_ && data_->lazy && i >= data_->head.size()) {
    const Data &d = *data_;
    if (d.rest >= 0) {
      const size_t unread_end = d.head.size() + static_cast<size_t>(d.rest);
      if (i >= unread_end) {
        if (i - unread_end < d.tail.size()) return d.tail[i - unread_end];
        data_->rest = -1;  // counted before rows were deleted elsewhere
        break;
      }
      // A jump to the end (the last row) reads the one id; a walk reads on
      // in pages.
      std::int64_t key = 0;
      if (i >= d.head.size() + d.page && static_cast<long long>(unread_end - 1 - i) < kNearTheEnd) {
        if (ReadFromEnd(static_cast<long long>(unread_end - 1 - i), key)) return key;
        data_->rest = -1;  // counted before rows were deleted elsewhere
      }
    }
    ReadPage();
  }
  // A position past the end: the rows counted were deleted since.
  if (!data_ || i >= data_->head.size())
    RaiseJetError(kErrNoCurrentRecord, QStringLiteral("No current record."), QStringLiteral("DAO.Recordset"));
  return data_->head[i];
}

KeyList::const_iterator KeyList::begin() const {
  Complete();
  return data_ ? data_->head.cbegin() : Empty().cbegin();
}

KeyList::const_iterator KeyList::end() const {
  Complete();
  return data_ ? data_->head.cend() : Empty().cend();
}

void KeyList::push_back(std::int64_t key) {
  Data &d = Own();
  (d.lazy ? d.tail : d.head).push_back(key);
}

void KeyList::erase_at(size_t i) {
  Data &d = Own();
  if (d.lazy && i >= d.head.size()) {
    if (d.rest >= 0 && i >= d.head.size() + static_cast<size_t>(d.rest)) {
      d.tail.erase(d.tail.begin() + static_cast<std::ptrdiff_t>(i - d.head.size() - static_cast<size_t>(d.rest)));
      return;
    }
    Complete();
  }
  d.head.erase(d.head.begin() + static_cast<std::ptrdiff_t>(i));
}

int KeyList::FindSorted(std::int64_t key) const {
  if (!data_) return -1;
  const Data &d = *data_;
  if (d.lazy && key > d.bound) {
    const auto it = std::lower_bound(d.tail.begin(), d.tail.end(), key);
    if (it == d.tail.end() || *it != key) return -1;
    return static_cast<int>(d.head.size() + static_cast<size_t>(Rest()) + static_cast<size_t>(it - d.tail.begin()));
  }
  while (d.lazy && (d.head.empty() || d.head.back() < key)) ReadPage();
  const auto it = std::lower_bound(d.head.begin(), d.head.end(), key);
  return it != d.head.end() && *it == key ? static_cast<int>(it - d.head.begin()) : -1;
}

bool KeyList::AppendKeepsOrder(std::int64_t key) const {
  if (!data_) return true;
  const Data &d = *data_;
  if (d.lazy) return key > d.bound && (d.tail.empty() || key > d.tail.back());
  return d.head.empty() || key > d.head.back();
}

}  // namespace jet
