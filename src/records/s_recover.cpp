/*
 * Converts a recovery request to and from its plain form, which owns three separate blocks: the
 * file name, the object array and the data bytes. ToString renders the name and the objects, one
 * object to a line.
 */
#include "records/s_recover.h"

#include "base/wformat.h"
#include "records/plain_text.h"

namespace salvor {

void sRecover::MarshalInto(mRecover& plain) {
  plain.fname = MarshalText(fname);
  plain.objects = AllocPlainArray<mObjID>(objects.size());
  plain.objectsCount = PlainSize(objects);
  for (size_t i = 0; i < objects.size(); ++i) objects[i].MarshalInto(plain.objects[i]);
  plain.data = MarshalBytes(data.span());
  plain.length = PlainSize(data);
}

void sRecover::FreeContent(mRecover& plain) {
  SysFreeString(plain.fname);
  plain.fname = nullptr;
  FreePlain(plain.objects);
  plain.objects = nullptr;
  plain.objectsCount = 0;
  FreePlain(plain.data);
  plain.data = nullptr;
  plain.length = 0;
}

void sRecover::UnmarshalFrom(const mRecover& plain) {
  fname = UnmarshalText(plain.fname);
  const size_t n = PlainCount(plain.objects, plain.objectsCount);
  // Sized to the incoming count first, so the loop can fill the objects in place and in order.
  objects.resize(n);
  for (size_t i = 0; i < n; ++i) objects[i].UnmarshalFrom(plain.objects[i]);
  data = UnmarshalBytes(plain.data, plain.length);
}

// The data bytes are left out, and the last object also ends with a line break.
WString sRecover::ToString() const {
  WString text = WFormat(u"fname=%s\nobjects:\n", fname);
  for (const sObjID& object : objects) {
    text += object.ToString().view();
    text += u'\n';
  }
  return text;
}

}  // namespace salvor
