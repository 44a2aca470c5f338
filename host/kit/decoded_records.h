// Records as a host sees them after marshalling them through their tables: plain values
// with owned texts (exact BSTR contents, embedded zeros included) and lists.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace salvor::kit {

// Declares no comparison: code that matches two ids has to compare the four fields itself.
struct BaseID {
  uint64_t id = 0, root_id = 0, sub_id = 0;
  uint32_t type = 0;
};

// The parent is held as an id by value, not as a pointer, so a copy stays valid on its own.
struct ObjID {
  BaseID own;
  BaseID parent;
};

// The common head of NodeInfo, ItemInfo and DataInfo, which hold it as a member and do not derive
// from it.
struct ObjectInfo {
  ObjID id;
  uint32_t type_view = 0;
  uint32_t data_state = 0;
  std::u16string alias;
};

struct NodeInfo {
  ObjectInfo info;
  std::u16string name;
  uint32_t type = 0, icon_id = 0, list_mode = 0;
  uint8_t count_type = 0;
};

// Serves both as an item's field and as a cell of TableEx; the cells of Table are bare texts.
struct Field {
  int32_t value = 0;
  std::u16string text;
  uint32_t flags = 0;
  uint64_t date = 0;
  uint32_t size = 0;
  std::vector<int32_t> kinds;
  std::u16string name;  // empty for a simple field
};

struct ItemInfo {
  ObjectInfo info;
  std::vector<Field> fields;
  std::u16string text;
};

struct ItemPage {
  ObjID folder;
  uint8_t values[3] = {0, 0, 0};
  int32_t number = 0;
};

// Nothing here ties length to data.size(), so bound any access to data by its own size.
struct FileInfo {
  int32_t kind = 0;
  std::u16string name;
  uint64_t length = 0;
  std::vector<uint8_t> data;
  uint8_t flag = 0;
};

struct Table {
  std::vector<std::u16string> header;
  std::vector<std::vector<std::u16string>> rows;
};

struct Data {
  FileInfo file;
  std::vector<FileInfo> files;
  Table table;
  int32_t m_type = 0;
};

struct DataInfo {
  std::vector<Data> views;
  ObjectInfo info;
};

// Both marks start at -1, not at 0 like the other numbers here, so a test for zero does not find
// an unset one.
struct TableEx {
  std::vector<std::u16string> header;
  std::vector<std::vector<Field>> rows;
  int32_t mark = -1, selection = -1;
};

struct Control {
  TableEx table;
  std::u16string text;
  uint8_t option = 0;
  int32_t type = 0, cmd = 0, cmdGUI = 0;
  uint8_t defaultButton = 0;
};

struct UserForm {
  uint32_t idDialog = 0, auxValue = 0;
  std::vector<Control> controls;
  std::u16string stringParam;
  uint64_t numParam = 0;
};

// The flags are bytes, not bool, so a value other than 0 or 1 is kept as it is.
struct Init {
  std::vector<uint8_t> data;
  std::u16string fname;
  uint8_t inContainer = 0, openExisting = 0, passValue = 0, silentMode = 0, lastFlag = 0;
};

struct Progress {
  std::u16string action;
  uint8_t percent = 0;
  int32_t type = 0, k = 0;
};

struct ReportRow {
  std::u16string text;
  int32_t value = 0;
};

// Holds a Progress as a member, so it cannot be passed where a Progress is expected.
struct ProgressEx {
  Progress progress;
  int32_t readAverage = 0;
  std::vector<ReportRow> rows;
};

struct Corrupt {
  std::u16string caption, short_text, msg;
  int32_t percent = 0;
  uint8_t show = 0;
};

struct Recover {
  std::u16string fname;
  std::vector<ObjID> objects;
  std::vector<uint8_t> data;
};

// A list rather than a map: the order of the pairs and repeated names are kept.
struct ParamsList {
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
};

struct Notify {
  std::u16string description;
  int32_t code = 0, type = 0;
  std::u16string message;  // the nothing-to-recover notices' own message field
};

struct Cancel {
  uint8_t stopRecover = 0, stopParse = 0;
};

struct ProducFeature {
  uint8_t flags[8] = {};
};

}  // namespace salvor::kit
