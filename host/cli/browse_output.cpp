/*
 * Turns a walked tree, an object's description, a form's texts or raw bytes into text for a
 * terminal or into JSON. The tree is followed through indexes into its node array, from the
 * volumes down into the children, by one recursive routine for the listing and another for the
 * JSON. The tree's JSON goes straight to a FILE: the outer punctuation is put by hand and single
 * nodes are dumped by the JSON library. In a description, a view with a header or rows is a table
 * and any other is a preview. Nothing is kept between calls.
 */
#include "browse_output.h"

#include <cstdio>

#include "abi/protocol_numbers.h"
#include "date_text.h"
#include "json_text.h"
#include "plugin_session.h"
#include "progress_display.h"

namespace salvor::cli {
namespace {

constexpr int32_t kTextView = abi::kViewText;
constexpr int32_t kRawView = abi::kViewRaw;
constexpr int32_t kButton = abi::kControlKindButton;

// The mask and the zero padding hold the result to two digits (10 gives "0A"), which the columns
// of HexDump rely on.
std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

const char* KindWord(kit::EntryKind kind) {
  switch (kind) {
    case kit::EntryKind::Volume: return "volume";
    case kit::EntryKind::File: return "file";
    case kit::EntryKind::Folder: break;
  }
  return "folder";
}

// A date beside a file in the listing, unless the engine had none.
std::string DateWords(const char* what, const std::u16string& date) {
  // The two leading spaces are part of the result, so ListNode can append it without asking
  // whether there was a date.
  return date.empty() || date == u"N/A" ? std::string() : std::string("  ") + what + " " + Shown(date);
}

// Appends the node's line, then its children depth first. `indent` is what stands before this
// node's own branch mark. A top node has neither, so a volume's children start at column 0; a file
// in a folder that has a later sibling gets "|   `-- ".
void ListNode(const BrowseTree& tree, const BrowseNode& node, const ListingStyle& style, const std::string& indent,
              bool last, bool top, std::string& out) {
  out += top ? "" : indent + (last ? "`-- " : "|-- ");
  out += Shown(node.entry->name);
  if (node.entry->kind != kit::EntryKind::File) out += node.entry->kind == kit::EntryKind::Folder ? "/" : "";
  out += "  [id " + std::to_string(node.entry->id.own.id) + "]";
  if (node.entry->kind == kit::EntryKind::File) {
    out += "  " + HumanSize(node.entry->size);
    if (style.exact) out += " (" + Shown(node.entry->sizeText) + " bytes)";
    out += DateWords("created", node.entry->created) + DateWords("modified", node.entry->modified);
    if (style.exact && !node.entry->attributes.empty()) out += "  attributes " + Shown(node.entry->attributes);
    // `deleted` may be unset, and that counts as not deleted, here as in JsonMembers.
    if (node.entry->deleted.value_or(false)) out += "  [deleted]";
    if (node.entry->carved) out += "  [carved]";
  } else if (node.entry->kind == kit::EntryKind::Volume) {
    out += "  volume";
  }
  out += "\n";
  // Below a last child the column stays blank, below any other the bar runs on to the next
  // sibling. Both pieces are four characters wide, like the branch marks.
  const std::string inner = top ? "" : indent + (last ? "    " : "|   ");
  for (size_t i = 0; i < node.children.size(); ++i)
    ListNode(tree, tree.nodes[node.children[i]], style, inner, i + 1 == node.children.size(), false, out);
}

// Null when IsoDate cannot read the text; the member beside it still holds the date as the engine
// gave it.
Json JsonDate(const std::u16string& date) {
  const auto iso = IsoDate(date);
  return iso ? Json(*iso) : Json();
}

// One node's own members; a file's are all it has.
Json JsonMembers(const BrowseNode& node) {
  Json out = {{"id", node.entry->id.own.id}, {"kind", KindWord(node.entry->kind)}, {"name", JsonText(node.entry->name)}};
  if (node.entry->kind == kit::EntryKind::File) {
    out["size"] = node.entry->size;
    out["created"] = JsonText(node.entry->created);
    out["created_utc"] = JsonDate(node.entry->created);
    out["modified"] = JsonText(node.entry->modified);
    out["modified_utc"] = JsonDate(node.entry->modified);
    out["attributes"] = JsonText(node.entry->attributes);
    out["deleted"] = node.entry->deleted.value_or(false);
    out["carved"] = node.entry->carved;
  }
  return out;
}

// `text` (a dump indented from column 0) with every line after the first indented more.
void PutIndented(const std::string& text, const std::string& indent, std::FILE* out) {
  // `start` is the first character not yet written. The rest after the last line feed is written
  // without an indent behind it, so the caller can go on right after the closing text.
  size_t start = 0;
  for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    std::fwrite(text.data() + start, 1, nl + 1 - start, out);
    std::fputs(indent.c_str(), out);
    start = nl + 1;
  }
  std::fwrite(text.data() + start, 1, text.size() - start, out);
}

// As the whole tree's dump would print the node at this indent, one node at a time, so
// that a large listing is never held as one document.
void PutJsonNode(const BrowseTree& tree, const BrowseNode& node, const std::string& indent, std::FILE* out) {
  // With `replace`, bytes that are not valid UTF-8 become U+FFFD; the default handler would throw
  // and leave half a document written.
  std::string members = JsonMembers(node).dump(2, ' ', false, Json::error_handler_t::replace);
  if (node.entry->kind == kit::EntryKind::File) {
    PutIndented(members, indent, out);
    return;
  }
  // An indented dump of a non-empty object ends in a line feed and a brace, and id, kind and name
  // are there for every node. The brace is put back after the children.
  members.resize(members.size() - 2);  // without "\n}"
  PutIndented(members, indent, out);
  std::fputs(",\n", out);
  std::fputs((indent + "  \"children\": [").c_str(), out);
  // Two columns for the "children" member and two for its elements: a volume at 4 has "children"
  // at 6 and its child nodes at 8.
  const std::string inner = indent + "    ";
  for (size_t i = 0; i < node.children.size(); ++i) {
    // The separator goes before each child, so no comma follows the last one.
    std::fputs(i == 0 ? "\n" : ",\n", out);
    std::fputs(inner.c_str(), out);
    PutJsonNode(tree, tree.nodes[node.children[i]], inner, out);
  }
  // Without children the bracket closes on the line it was opened on, giving "[]".
  std::fputs(node.children.empty() ? "]\n" : ("\n" + indent + "  ]\n").c_str(), out);
  std::fputs((indent + "}").c_str(), out);
}

// A caption without its mnemonic marks ("Co&mmon data" is "Common data").
std::u16string PlainCaption(std::u16string_view text) {
  // The character after a mark is copied unread, so "&&" gives one "&". A lone "&" at the very end
  // has nothing to mark and stays.
  std::u16string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  return plain;
}

// A text preview: UTF-16 with one zero character at the end.
std::u16string PreviewText(const std::vector<uint8_t>& bytes) {
  // Low byte first: 41 00 is "A". An odd last byte is dropped by the division, and all zero
  // characters at the end are removed, however many there are.
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

std::string HexOf(const std::vector<uint8_t>& bytes) {
  std::string hex;
  for (uint8_t b : bytes) hex += Hex2(b);
  return hex;
}

// The rows of the property tables that hold a size or a count.
bool IsNumberRow(const std::string& label) {
  // The match is exact and without a colon, so DescriptionJson strips the label's colon before
  // asking.
  return label == "Size, bytes" || label == "Size, Mb" || label == "Files" || label == "Folders";
}

// Text views are printed line by line in full; any other view as hex, cut after 64 bytes, with the
// full length in the heading.
std::string Preview(const kit::Data& view) {
  const std::vector<uint8_t>& bytes = view.file.data;
  if (view.m_type == kTextView) {
    // Lines stay lines.
    std::u16string text = PreviewText(bytes);
    if (!text.empty() && text.back() == u'\n') text.pop_back();  // a last line feed ends a line, not starts one
    std::string shown;
    size_t start = 0;
    // Runs one step past the end so that the last line, which has no line feed, is put out too. An
    // empty text gives one blank line.
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == u'\n') {
        std::u16string_view line(text.data() + start, i - start);
        // Drops the carriage return of a CRLF, which is part of the line end and not of the text
        // to show.
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        shown += "  " + Shown(line) + "\n";
        start = i + 1;
      }
    }
    return "preview (text):\n" + shown;
  }
  std::string out = "preview (" + std::to_string(bytes.size()) + " bytes):";
  // A row starts at every sixteenth byte: 20 bytes make a row of 16 and a row of 4.
  for (size_t i = 0; i < bytes.size() && i < 64; ++i) out += (i % 16 == 0 ? "\n  " : " ") + Hex2(bytes[i]);
  return out + (bytes.size() > 64 ? "\n  ...\n" : "\n");
}

}  // namespace

std::string TreeListing(const BrowseTree& tree, const std::u16string& source, const ListingStyle& style) {
  std::string out = Shown(source) + "\n";
  if (tree.volumes.empty()) out += "(no volumes)\n";
  // `last` means nothing for a top node, which draws no branch and hands its children an empty
  // indent.
  for (size_t v : tree.volumes) ListNode(tree, tree.nodes[v], style, "", true, true, out);
  return out;
}

void WriteTreeJson(const BrowseTree& tree, const std::u16string& source, std::FILE* out) {
  std::fputs("{\n  \"source\": ", out);
  // Dumping the name as a JSON string of its own gives it its quotes and escapes.
  std::fputs(Json(JsonText(source)).dump(-1, ' ', false, Json::error_handler_t::replace).c_str(), out);
  std::fputs(",\n  \"volumes\": [", out);
  for (size_t i = 0; i < tree.volumes.size(); ++i) {
    std::fputs(i == 0 ? "\n    " : ",\n    ", out);
    // The indent must match the four spaces just written before the node, as PutJsonNode indents
    // only the lines after its first.
    PutJsonNode(tree, tree.nodes[tree.volumes[i]], "    ", out);
  }
  std::fputs(tree.volumes.empty() ? "]\n}\n" : "\n  ]\n}\n", out);
}

// Looks only at text previews, not at tables or hex views. U+FFFD counts as binary because
// decoders put it where bytes could not be read as text.
bool TextPreviewLooksBinary(const kit::DataInfo& answer) {
  for (const kit::Data& view : answer.views) {
    if (!view.table.header.empty() || !view.table.rows.empty() || view.m_type != kTextView) continue;
    for (char16_t c : PreviewText(view.file.data))
      if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f') || c == 0xFFFD) return true;
  }
  return false;
}

std::string DescriptionListing(const kit::DataInfo& answer, bool binary) {
  std::string out;
  for (const kit::Data& view : answer.views) {
    if (view.table.header.empty() && view.table.rows.empty()) {
      if (!(binary && view.m_type == kTextView)) out += Preview(view);
      continue;
    }
    out += Shown(PlainCaption(view.file.name)) + ":\n";
    // Measured on the Shown form, the one printed, so that `width - label.size()` below cannot
    // wrap under zero. With "Files" and "Folders" the width is 7, and the values start after 4 and
    // 2 spaces.
    size_t width = 0;
    for (const auto& row : view.table.rows)
      if (!row.empty()) width = std::max(width, Shown(row[0]).size());
    for (const auto& row : view.table.rows) {
      const std::string label = row.empty() ? std::string() : Shown(row[0]);
      out += "  " + label + std::string(width - label.size() + 2, ' ') + (row.size() > 1 ? Shown(row[1]) : "") + "\n";
    }
  }
  if (answer.views.empty()) out += "(nothing to show)\n";
  return out;
}

// `preview` stays null when no view supplies one, and a later preview replaces an earlier one. Its
// hex holds all bytes, unlike the cut listing of Preview.
Json DescriptionJson(const kit::DataInfo& answer, bool binary) {
  Json tables = Json::array();
  Json preview;
  for (const kit::Data& view : answer.views) {
    if (view.table.header.empty() && view.table.rows.empty()) {
      if (view.m_type == kTextView && binary) continue;
      if (view.m_type == kTextView)
        preview = {{"kind", "text"}, {"text", JsonText(PreviewText(view.file.data))}};
      else
        preview = {{"kind", "bytes"}, {"length", view.file.data.size()}, {"hex", HexOf(view.file.data)}};
      continue;
    }
    Json rows = Json::object();
    for (const auto& row : view.table.rows) {
      if (row.empty()) continue;
      std::string label = JsonText(row[0]);
      // "Size, bytes:" becomes "Size, bytes", the form IsNumberRow knows.
      if (!label.empty() && label.back() == ':') label.pop_back();
      const std::u16string_view value = row.size() > 1 ? std::u16string_view(row[1]) : std::u16string_view();
      rows[label] = IsNumberRow(label) ? JsonNumber(value) : Json(JsonText(value));
    }
    tables.push_back({{"name", JsonText(PlainCaption(view.file.name))}, {"rows", rows}});
  }
  return {{"tables", tables}, {"preview", preview}};
}

std::string HexDump(const std::vector<uint8_t>& bytes) {
  std::string out;
  // A full row takes 81 characters with an eight-digit offset and 89 with a sixteen-digit one, so
  // it fits with its end.
  char line[96];
  for (size_t at = 0; at < bytes.size(); at += 16) {
    std::string hex, text;
    for (size_t i = at; i < at + 16; ++i) {
      if (i < bytes.size()) {
        hex += Hex2(bytes[i]) + " ";
        text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
      } else {
        // Three blanks stand for each missing byte, so the text column of a short last row lines
        // up with the rows above.
        hex += "   ";
      }
      if (i == at + 7) hex += " ";
    }
    std::snprintf(line, sizeof line, "  %08zx  %s |%s|\n", at, hex.c_str(), text.c_str());
    out += line;
  }
  return out;
}

// Bytes from 0x80 up pass, so UTF-8 text is not binary, while UTF-16 text with ASCII letters is,
// through its zero bytes. Empty input is not binary.
bool LooksBinary(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes)
    if (b == 0 || (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f')) return true;
  return false;
}

std::string FormTexts(const kit::UserForm& form) {
  std::string out;
  for (const kit::Control& c : form.controls) {
    if (c.type == kButton || c.text.empty()) continue;
    // The plug-in's own texts break long paths with line feeds: keep those as lines.
    size_t start = 0;
    for (size_t i = 0; i <= c.text.size(); ++i) {
      if (i == c.text.size() || c.text[i] == u'\n') {
        const std::u16string_view line(c.text.data() + start, i - start);
        // Blank lines are dropped: "a\n\nb" gives two lines.
        if (!line.empty()) out += Shown(line) + "\n";
        start = i + 1;
      }
    }
  }
  return out;
}

}  // namespace salvor::cli
