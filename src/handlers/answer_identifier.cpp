/*
 * Fills only the identifier fields of an answer; alias, data state and views stay with the calling
 * handler.
 */
#include "handlers/answer_identifier.h"

namespace salvor {

void CopyRequestIdentifier(const sObjID& request, sObjectInfo& answer) {
  answer.id = request.id;
  answer.root_id = request.root_id;
  answer.sub_id = request.sub_id;
  answer.type = 0;
  answer.parent = request.parent;
}

}  // namespace salvor
