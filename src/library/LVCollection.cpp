// The collection instantiated once for the common string→string form (information panel lists).
#include "library/LVCollection.hpp"
#include "library/LVMutableCollection.hpp"

template class LVCollection<std::string, std::string>;
template class LVMutableCollection<std::string, std::string>;
