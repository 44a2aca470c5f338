/*
 * Converts one tree node to and from its plain structure. The object description handles itself,
 * the name becomes a BSTR, and the remaining numbers are copied.
 */
#include "records/s_node_info.h"

#include "base/wformat.h"
#include "records/plain_text.h"

namespace salvor {

WString sNodeInfo::ToString() const {
  // The description spans several lines of its own; the numbers are hexadecimal, so type 16 prints
  // as 10.
  return WFormat(u"description:\n%s\n name=%s type=%x icon_id=%x list_mode=%x count_type=%x", info.ToString(), name,
                 type, icon_id, list_mode, count_type);
}

void sNodeInfo::MarshalInto(mNodeInfo& plain) const {
  info.MarshalInto(plain.info);
  plain.name = MarshalText(name);
  plain.type = type;
  plain.icon_id = icon_id;
  plain.list_mode = list_mode;
  plain.count_type = count_type;
}

void sNodeInfo::FreeContent(mNodeInfo& plain) {
  // Releases the alias held inside the description.
  sObjectInfo::FreeContent(plain.info);
  SysFreeString(plain.name);
  plain.name = nullptr;
}

void sNodeInfo::UnmarshalFrom(const mNodeInfo& plain) {
  info.UnmarshalFrom(plain.info);
  name = UnmarshalText(plain.name);
  type = plain.type;
  icon_id = plain.icon_id;
  list_mode = plain.list_mode;
  count_type = plain.count_type;
}

}  // namespace salvor
