#pragma once
// The resources of the program: the one place that says where they lie. A bundle keeps them in
// Contents/Resources; the built program finds them in "Resources" beside itself (the help
// document right beside it), an installed one in share/tilefold/Resources beside its bin (the
// help document in share/tilefold).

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
