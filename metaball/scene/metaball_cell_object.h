#pragma once
// A scene component that carries one cell (the bone objects of a skinned build carry theirs).
#include <memory>
#include <utility>

#include "engine/core/component.h"
#include "metaball/core/metaball_cell.h"

class MetaballCellObject : public engine::Component {
 public:
  const std::shared_ptr<MetaballCell>& Cell() const { return _cell; }
  virtual void Setup(std::shared_ptr<MetaballCell> cell) { _cell = std::move(cell); }

 protected:
  std::shared_ptr<MetaballCell> _cell;
};
