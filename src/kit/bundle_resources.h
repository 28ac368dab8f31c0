#pragma once
// The resources of a bundle: a bundle keeps them in Contents/Resources, an installed program in
// "resources" beside itself.

#include "kit/main_bundle.h"

#include <QString>

namespace kit {

// The file of a resource by name and type (no type: the name is the file name); empty when
// there is none.
QString pathForResource(const MainBundle& bundle, const QString& name, const QString& type);

}  // namespace kit
