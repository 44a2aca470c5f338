#include "records/s_recover.h"

#include "base/wformat.h"
#include "records/plain_memory.h"
#include "records/plain_text.h"

namespace salvor {

namespace {

void FreeContent(mRecover& plain) {
  SysFreeString(plain.fname);
  plain.fname = nullptr;
  FreePlain(plain.objects);
  plain.objects = nullptr;
  plain.objectsCount = 0;
  FreePlain(plain.data);
  plain.data = nullptr;
  plain.length = 0;
}

}  // namespace

bool sRecover::Marshal(mRecover** out) {
  *out = MarshalNew<mRecover>(
      [&](mRecover& p) {
        p.fname = MarshalText(fname);
        p.objects = AllocPlainArray<mObjID>(objects.size());
        p.objectsCount = PlainSize(objects);
        for (size_t i = 0; i < objects.size(); ++i) objects[i].MarshalInto(p.objects[i]);
        p.data = MarshalBytes(data);
        p.length = PlainSize(data);
      },
      FreeContent);
  return *out != nullptr;
}

bool sRecover::FreeMarshaled(mRecover* plain) {
  if (plain == nullptr) return true;
  FreeContent(*plain);
  FreePlain(plain);
  return true;
}

bool sRecover::Unmarshal(const mRecover* plain) {
  if (plain == nullptr) return true;
  fname = UnmarshalText(plain->fname);
  const size_t n = PlainCount(plain->objects, plain->objectsCount);
  objects.resize(n);
  for (size_t i = 0; i < n; ++i) objects[i].UnmarshalFrom(plain->objects[i]);
  data = UnmarshalBytes(plain->data, plain->length);
  return true;
}

WString sRecover::ToString() const {
  WString text = WFormat(u"fname=%s\nobjects:\n", fname);
  for (const sObjID& object : objects) {
    text += object.ToString().view();
    text += u'\n';
  }
  return text;
}

}  // namespace salvor
