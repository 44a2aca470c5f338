// What the silent opening of a source tells about its file: the last-write time in
// local time ("Tue Mar 05 2009 14:07:09") and the size with ',' between digit groups.
#pragma once
#include "base/wstring.h"

namespace salvor {

struct SourceFileStatus {
  WString time;
  WString size;
};

SourceFileStatus DescribeSourceFile(const WString& path);

}  // namespace salvor
