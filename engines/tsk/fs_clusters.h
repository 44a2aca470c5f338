// The clusters of a file system libtsk opened, for carving's search of a file's second
// piece: libtsk's blocks, except on FAT and exFAT, whose blocks are sectors and whose
// clusters the boot sector gives.
#pragma once
#include <tsk/libtsk.h>

#include "carve/cluster_layout.h"

namespace salvor::tsk {

// Unknown (bytes 0) when the boot sector of a FAT or exFAT cannot be read or lies.
carve::ClusterLayout ClustersOf(TSK_FS_INFO* fs);

}  // namespace salvor::tsk
