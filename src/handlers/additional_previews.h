// GetAdditionalPreviews: the preview of a file node, made by having the parse engine
// write the file into the preview directory and reading it back.
#pragma once
#include <vector>

#include "records/s_data.h"

namespace salvor {

class IBrowseEngine;
class xTree;

// Appends the preview views of `node`. Call with the preview-file lock held. A full
// disk gives a text preview that says so; the cancellation deletes the preview file and
// is passed on.
void GetAdditionalPreviews(const xTree& node, std::vector<sData>& views, IBrowseEngine& engine);

}  // namespace salvor
