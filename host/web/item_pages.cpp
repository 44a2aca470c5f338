/*
 * Turns folder entries into the JSON the page shows. ItemPageJson takes what has arrived of a
 * listing, keeps the rows that pass the filter, sorts and perhaps reverses them, and hands just
 * the rows of the asked page to EntryJson. It works on pointers into the listing and keeps nothing
 * between calls, so a request filters and sorts anew and the entries must stay in place during the
 * call.
 */
#include "item_pages.h"

#include <algorithm>

namespace salvor::web {
namespace {

// Folds A to Z alone; other letters stay as they are, so a filter "ä" does not find "Ä".
char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool ContainsFolded(std::u16string_view text, std::u16string_view part) {
  if (part.empty()) return true;
  const auto it = std::search(text.begin(), text.end(), part.begin(), part.end(),
                              [](char16_t a, char16_t b) { return Folded(a) == Folded(b); });
  return it != text.end();
}

const char* KindName(kit::EntryKind kind) {
  switch (kind) {
    case kit::EntryKind::Volume: return "volume";
    case kit::EntryKind::Folder: return "folder";
    case kit::EntryKind::File: return "file";
  }
  return "file";
}

}  // namespace

// An empty name counts as the id order; nullopt is kept for names that match no column.
std::optional<SortKey> SortKeyNamed(const std::string& name) {
  if (name.empty() || name == "id") return SortKey::Id;
  if (name == "name") return SortKey::Name;
  if (name == "extension") return SortKey::Extension;
  if (name == "size") return SortKey::Size;
  if (name == "created") return SortKey::Created;
  if (name == "modified") return SortKey::Modified;
  if (name == "attributes") return SortKey::Attributes;
  return std::nullopt;
}

std::u16string DateSortKey(std::u16string_view date) {
  // Too short to hold all the fields, an empty text included, and substr could throw.
  if (date.size() < 19) return std::u16string(date);
  std::u16string key;
  // Position and length of year, month, day, hour, minute and second: 31.12.2023 23:59:58 becomes
  // 20231231235958.
  for (auto [at, n] : {std::pair{6, 4}, {3, 2}, {0, 2}, {11, 2}, {14, 2}, {17, 2}}) key.append(date.substr(at, n));
  return key;
}

Json EntryJson(const kit::BrowseEntry& e) {
  Json j{{"id", e.id.own.id}, {"kind", KindName(e.kind)}, {"name", Utf8Shown(e.name)}, {"parent", e.parent}};
  if (e.kind == kit::EntryKind::File) {
    j["extension"] = Utf8Shown(e.extension);
    j["size"] = e.size;
    j["sizeText"] = Utf8Shown(e.sizeText);
    j["created"] = Utf8Shown(e.created);
    j["modified"] = Utf8Shown(e.modified);
    j["attributes"] = Utf8Shown(e.attributes);
    j["carved"] = e.carved;
  } else {
    j["hasFolders"] = e.hasFolders;
    j["hasFiles"] = e.hasFiles;
  }
  // Null tells the page that the entry carries no deleted state, which is not the same as false.
  j["deleted"] = e.deleted ? Json(*e.deleted) : Json(nullptr);
  return j;
}

Json ItemPageJson(const kit::FileListing& items, const ItemQuery& query) {
  std::vector<const kit::BrowseEntry*> rows;
  rows.reserve(items.files.size());
  // An entry with no deleted state is dropped by deletedOnly.
  for (const kit::BrowseEntry* e : items.files)
    if ((!query.deletedOnly || e->deleted.value_or(false)) && ContainsFolded(e->name, query.nameFilter)) rows.push_back(e);
  const auto less = [&](const kit::BrowseEntry* a, const kit::BrowseEntry* b) {
    switch (query.sort) {
      case SortKey::Name: return a->name < b->name;
      case SortKey::Extension: return a->extension < b->extension;
      case SortKey::Size: return a->size < b->size;
      case SortKey::Created: return DateSortKey(a->created) < DateSortKey(b->created);
      case SortKey::Modified: return DateSortKey(a->modified) < DateSortKey(b->modified);
      case SortKey::Attributes: return a->attributes < b->attributes;
      case SortKey::Id: break;
    }
    return false;
  };
  // Ties keep the engine's order (its ids), so a page does not reshuffle as more arrive.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const kit::BrowseEntry* a, const kit::BrowseEntry* b) { return a->id.own.id < b->id.own.id; });
  if (query.sort != SortKey::Id) std::stable_sort(rows.begin(), rows.end(), less);
  // Reversing the whole list turns ties round too: two files of equal size with ids 3 and 5 come
  // out as 5, 3.
  if (query.descending) std::reverse(rows.begin(), rows.end());
  Json page = Json::array();
  // With 250 rows, offset 200 and limit 200 give rows 200 to 249; an offset past the end gives an
  // empty page.
  for (size_t i = query.offset; i < rows.size() && i < query.offset + query.limit; ++i) page.push_back(EntryJson(*rows[i]));
  return Json{{"rows", std::move(page)},
              {"matched", rows.size()},
              {"arrived", items.files.size()},
              {"expected", items.expected},
              {"complete", items.complete}};
}

}  // namespace salvor::web
