// The pages of a folder's file list as the page asks for them: the protocol answers a
// folder's files as one stream, and the server sorts, filters and cuts what has arrived.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "kit/browse_session.h"
#include "web_json.h"

namespace salvor::web {

enum class SortKey { Id, Name, Extension, Size, Created, Modified, Attributes };

struct ItemQuery {
  SortKey sort = SortKey::Id;
  bool descending = false;
  std::u16string nameFilter;  // a part of the name, case not minded (ASCII letters)
  bool deletedOnly = false;
  size_t offset = 0;
  size_t limit = 200;
};

// The sort key of a column name ("name", "size" …); nullopt for an unknown one.
std::optional<SortKey> SortKeyNamed(const std::string& name);

// One object as the page receives it; texts as text.
Json EntryJson(const kit::BrowseEntry& entry);

// {"rows": [...], "matched": N, "arrived": N, "expected": N|-1, "complete": bool}
Json ItemPageJson(const kit::FileListing& items, const ItemQuery& query);

// A date text DD.MM.YYYY HH:MM:SS as YYYYMMDDHHMMSS, so that dates sort as texts; other
// texts as they are.
std::u16string DateSortKey(std::u16string_view date);

}  // namespace salvor::web
