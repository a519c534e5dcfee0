// Stores reached by a text's own buffer rather than by its characters.
//
// The engine hands the very same strings to its stores on every row: a
// memo's bracketed texts, an expression's names and arguments, the
// arguments of the aggregates. Hashing and comparing a pointer costs far
// less than hashing and comparing the characters, so such a store is put
// in front of the one kept by text (or of reading the text again). Each
// entry keeps a copy of its text:
// the buffer is then shared, so it can be neither changed in place nor
// freed while the entry lasts, and a buffer met again holds the same
// characters. Texts without a buffer of their own (literals, raw data,
// the empty text) are never kept here and are looked up by text.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace report {

// A fixed number of places in sets chosen by the buffer's address: a text
// finds its value among a few places or not at all, and a text put into a
// full set drives out the one put there longest ago (it is then found by
// text again).
template <typename T>
class TkvByBuffer {
 public:
  TkvByBuffer() : keys_(kPlaces), places_(kPlaces) {}

  // The value kept for the buffer of `text`, or nullptr.
  T *Find(const QString &text) {
    if (!Keepable(text)) return nullptr;
    const std::size_t at = SetOf(text);
    for (std::size_t way = 0; way < kWays; ++way) {
      const Key &key = keys_[at + way];
      if (key.buffer == text.constData() && key.size == text.size()) return &places_[at + way].value;
    }
    return nullptr;
  }

  // Keeps `value` for the buffer of `text`: in its own place when it has
  // one, else first in its set, the others moving down one and the last
  // driven out.
  void Put(const QString &text, T value) {
    if (!Keepable(text)) return;
    const std::size_t at = SetOf(text);
    std::size_t way = 0;
    while (way + 1 < kWays && !(keys_[at + way].buffer == text.constData() && keys_[at + way].size == text.size()))
      ++way;
    for (; way > 0; --way) {
      keys_[at + way] = keys_[at + way - 1];
      places_[at + way] = std::move(places_[at + way - 1]);
    }
    Place &place = places_[at];
    place.text = text;
    place.value = std::move(value);
    keys_[at] = Key{place.text.constData(), place.text.size()};
  }

  void Clear() {
    for (Key &key : keys_) key = Key();
    for (Place &place : places_) place = Place();
  }

 private:
  // Sets of a few places: the texts a report hands over on every row are a
  // few dozen, and in places of their own two of them would often meet and
  // drive each other out row after row, by where their buffers happened to
  // be allocated.
  static constexpr int kSetBits = 10;
  static constexpr std::size_t kWays = 4;
  static constexpr std::size_t kPlaces = (std::size_t(1) << kSetBits) * kWays;
  static constexpr std::uint64_t kSpread = 0x9E3779B97F4A7C15ULL;  // 2^64 divided by the golden ratio
  static constexpr int kHashBits = 64;                             // the top kSetBits of the product choose

  static bool Keepable(const QString &text) { return text.data_ptr().isMutable(); }
  // The first place of the set of `text`'s buffer.
  static std::size_t SetOf(const QString &text) {
    const auto address = reinterpret_cast<std::uintptr_t>(text.constData());
    return kWays *
           std::size_t(((std::uint64_t(address) ^ std::uint64_t(text.size())) * kSpread) >> (kHashBits - kSetBits));
  }

  // The buffers of the places apart from their values, side by side: a
  // look-up that finds nothing reads no more than its key.
  struct Key {
    const QChar *buffer = nullptr;  // none: the place is free
    qsizetype size = 0;
  };
  struct Place {
    QString text;  // holds the buffer
    T value{};
  };
  std::vector<Key> keys_;
  std::vector<Place> places_;
};

}  // namespace report
