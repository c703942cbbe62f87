/*
 * Reverses sibling order by pulling each child to the front.
 */
#include "game/sort.h"

void Sort::SortItem() {
  if (!parent) return;
  // Children before i are already reversed: ABC, BAC, CBA.
  for (int i = 0; i < parent->ChildCount(); ++i) parent->GetChild(i)->SetAsFirstSibling();
}
