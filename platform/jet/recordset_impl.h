// The inside of a recordset, shared by the code that opens recordsets
// (database.cpp) and the code that moves and edits them (recordset.cpp).
#pragma once

#include <QHash>
#include <memory>
#include <string>
#include <vector>

#include "platform/jet/recordset.h"
#include "platform/jet/store.h"

namespace jet {

// The row ids of a set. A clone (every search of the data-access layer
// makes one) shares them with its original until one of the two changes
// its own: copying fifty thousand ids for a search costs more than the
// search.
//
// The ids of a whole table in row id order are read lazily, a page at a
// time as positions are asked for: a journal of millions of rows opened at
// the start costs nothing until its rows are visited. Such a list is the
// table's ids up to the highest one when it was opened, then the ids added
// through it; the number of ids not yet read is counted only when the size
// or a position from the end is asked for.
class KeyList {
 public:
  using const_iterator = std::vector<std::int64_t>::const_iterator;

  size_t size() const;
  bool empty() const { return !Has(0); }
  std::int64_t operator[](size_t i) const;
  std::int64_t back() const { return (*this)[size() - 1]; }
  // Every id read first.
  const_iterator begin() const;
  const_iterator end() const;

  void push_back(std::int64_t key);
  void reserve(size_t n) { Own().head.reserve(n); }
  void clear() { data_.reset(); }
  void erase_at(size_t i);

  // The ids of `table` (its quoted name) in row id order, read lazily.
  void OpenLazily(const std::shared_ptr<detail::Store> &store, const QString &table);
  // Whether position `i` is in the list (read up to it, without counting
  // the rest when it can).
  bool Has(size_t i) const;
  // The position of `key` in an ascending list, or -1.
  int FindSorted(std::int64_t key) const;
  // Whether `key` added at the end keeps the list ascending.
  bool AppendKeepsOrder(std::int64_t key) const;

 private:
  struct Data {
    std::vector<std::int64_t> head;  // the ids read, in order
    // Lazy: the ids above `after` up to `bound` are still to be read
    // (`rest` of them when counted, -1 when not), and `tail` holds the ids
    // added since the list was opened.
    bool lazy = false;
    std::shared_ptr<detail::Store> store;
    QString table;
    std::int64_t after = 0;
    std::int64_t bound = 0;
    long long rest = -1;
    size_t page = 0;
    std::vector<std::int64_t> tail;
  };
  Data &Own();
  static const std::vector<std::int64_t> &Empty() {
    static const std::vector<std::int64_t> none;
    return none;
  }
  // Reads the next page of ids; the last one ends the lazy reading.
  void ReadPage() const;
  // The number of ids still to be read.
  long long Rest() const;
  // The id `back` positions before the last one still to be read.
  bool ReadFromEnd(long long back, std::int64_t &key) const;
  void Complete() const;
  std::shared_ptr<Data> data_;
};

// The rows of a copy, packed: each value as its parts (see ColumnParts)
// in one buffer. A copy of a day's list keeps hundreds of rows of which a
// grid reads a screenful: values are made only for the rows read.
class PackedRows {
 public:
  // Appends the statement's current row (`count` columns from `offset`,
  // each read as its field's type).
  void Add(const detail::Stmt &st, int offset, const std::vector<FieldInfo> &infos);
  size_t size() const { return starts_.size(); }
  // The memory the rows take.
  size_t bytes() const { return data_.size() + starts_.size() * sizeof(size_t); }
  // Row `index`'s values.
  void Read(size_t index, size_t count, std::vector<rtl::Variant> &out) const;
  // The same in parts, pointing into the rows' buffer.
  void ReadParts(size_t index, size_t count, std::vector<detail::ColumnParts> &out) const;
  // The kind of the first value of `column` that is not Null (kNull when all are).
  detail::ColumnParts::Kind FirstKind(size_t column, size_t count) const;

 private:
  // Decodes the value at `at` and moves past it.
  detail::ColumnParts Next(size_t &at) const;
  std::string data_;
  std::vector<size_t> starts_;
};

struct Recordset::Impl {
  std::shared_ptr<detail::Store> store;
  int type = dbOpenDynaset;
  int options = 0;
  QString name;
  bool updatable = false;
  bool forward_only = false;
  bool closed = false;
  int max_records = 0;

  // Live: keys are row ids of `table`; key_sql lists them, source_sql has
  // "__rowid" as its first column and the fields after it (for Filter,
  // Sort and Find); row_sql reads one row by id.
  bool live = false;
  QString table;
  QString key_sql;
  QString source_sql;
  QString row_sql;
  bool row_sql_generic = false;  // row_sql is source_sql filtered by __rowid
  // Copy: data_sql gives the rows (its first `data_offset` columns
  // skipped), with copy_params. A copy of more than CopyRowsInMemory()
  // rows or kCopyBytesInMemory bytes goes to a temporary SQLite table
  // instead of memory, and is then read like a
  // live set over that table (`spill` keeps the table while any recordset
  // made from this one needs it).
  bool is_copy = false;
  QString data_sql;
  int data_offset = 0;
  std::vector<rtl::Variant> copy_params;
  std::shared_ptr<const PackedRows> rows;
  struct TempTable {
    std::shared_ptr<detail::Store> store;
    QString name;
    ~TempTable();
  };
  std::shared_ptr<TempTable> spill;

  std::vector<rtl::Variant> params;
  std::vector<FieldInfo> infos;
  std::vector<int> table_col;  // field -> column of `table`, -1 when computed
  std::vector<ColumnInfo> criteria_fields;

  // Table recordsets: the current index.
  struct IndexField {
    QString name;
    bool descending = false;
    FieldInfo info;
  };
  std::vector<IndexField> index_fields;
  QString order_terms = QStringLiteral("rowid");

  // The set and the cursor.
  KeyList keys;
  mutable QHash<std::int64_t, int> pos_of;
  mutable bool pos_valid = false;
  // Keys in ascending order (the usual case: row id order) are found by
  // binary search, without building the map.
  bool keys_sorted = true;
  int pos = -1;
  bool on_deleted = false;

  // The last row read (live recordsets).
  mutable std::int64_t cached_key = -1;
  mutable std::uint64_t cached_gen = 0;
  mutable std::uint64_t cached_epoch = 0;
  mutable std::vector<rtl::Variant> cached;
  // Rows read ahead of the cursor, in one statement for several ids: each
  // statement takes the file's lock, which costs more than reading a row.
  // Valid for the generation and refresh epoch they were read in.
  struct Batch {
    QHash<std::int64_t, size_t> index;  // id -> row of `rows`
    PackedRows rows;
    std::uint64_t gen = 0;
    std::uint64_t epoch = 0;
  };
  mutable std::shared_ptr<Batch> batch;
  mutable int last_read_pos = -1;
  bool ReadFromBatch(std::int64_t key) const;
  void ReadBatch() const;

  // Pending Edit / AddNew.
  int edit_mode = dbEditNone;
  std::vector<rtl::Variant> buf;
  std::vector<bool> changed;
  std::int64_t edit_key = 0;
  QByteArray last_modified;
  // The INSERT of the last Update and which fields it wrote: rows added one
  // after the other mostly write the same fields.
  QString insert_sql;
  std::vector<int> insert_columns;

  // Table recordsets show every row of their table: the generation of the
  // file that their key list matches, and the resync when others wrote.
  std::uint64_t known_gen = 0;
  void SyncTable();
  void NoteOwnWrite(std::uint64_t before);
  // Runs a bound write statement (reset afterwards, also when it fails) and
  // notes the write as this set's own; returns the rows it changed.
  int Write(detail::Stmt &st);

  // Set when the keys were taken from the recordset this one was opened
  // from, so that opening does not read them again.
  bool keys_taken = false;

  int Size() const;
  // Whether `p` is a position of the set (without counting a lazy set).
  bool Within(int p) const;
  int PositionOf(std::int64_t key) const;
  void InvalidatePositions();
  void Append(std::int64_t key);
  void Fill();
  void LoadKeys();
  bool InRowIdOrder(const QString &order) const;
  // Moves a copy too big for memory into a temporary table: the rows
  // `read` so far, then the rest of the `running` statement's from its
  // current row on.
  void Spill(PackedRows &read, detail::Stmt &running);
  const std::vector<rtl::Variant> &CurrentRow() const;
  // The current row's values into `out`: a copy's are made there directly.
  void ReadCurrentRow(std::vector<rtl::Variant> &out) const;
};

namespace detail {
// Rows a copy keeps in memory before it moves to a temporary table; tests
// lower it.
int CopyRowsInMemory();
// The room a copy's rows may take in memory: a list over a year's journal
// (400 000 rows, some 60 MB) stays there and is read without a seek a
// row; larger ones move to a temporary table.
inline constexpr std::size_t kCopyBytesInMemory = std::size_t(128) * 1024 * 1024;
void SetCopyRowsInMemory(int rows);
}  // namespace detail

}  // namespace jet
