#pragma once
// Animation scopes the tiles and their menus share: the layer changes made in the body animate
// with an ease-in-out curve of the given duration, or do not animate at all.

#include <functional>

void withEaseInOutAnimation(double duration, const std::function<void()>& body);
void withoutAnimation(const std::function<void()>& body);
