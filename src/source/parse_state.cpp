#include "source/parse_state.h"

namespace salvor {

ParseState& GetParseState() {
  static ParseState state;
  return state;
}

}  // namespace salvor
