// The plug-in module is assembled from the layers linked into it; each exported
// function lives in the file of this folder named after it, and exports.list names
// every one of them.
