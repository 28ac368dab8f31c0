#pragma once
// The resources of the program: the one place that says where they lie. A bundle keeps them in
// Contents/Resources; the built program finds them in "Resources" or "resources" beside itself
// (the help document right beside it), an installed one also in share/tilefold beside its bin.

#include "kit/main_bundle.h"

#include <QString>
#include <QStringList>

namespace kit {

// The folders searched, in order.
QStringList resourceFolders(const MainBundle& bundle);
// The file of a resource by name and type (no type: the name is the file name); empty when
// there is none.
QString pathForResource(const MainBundle& bundle, const QString& name, const QString& type);

}  // namespace kit
