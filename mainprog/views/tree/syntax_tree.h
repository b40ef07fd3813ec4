#pragma once
// SyntaxTree: the base of every header dumper. A dumper shows one header as
// annotated codec syntax ("seq_parameter_set_rbsp() {", "if (...) {", one line
// per element, "}"), builds its lines once and afterwards only refreshes their
// values and colours; an element the current header does not carry shows
// "na" in the absent colour. The dumper owns the items it inserted and
// deletes them, last inserted first, when it is cleared or destroyed.

#include <list>
#include <string_view>
#include <unordered_map>

#include "mainprog/views/tree/header_tree_target.h"

class SyntaxTree {
 public:
  explicit SyntaxTree(HeaderTreeTarget* control);
  SyntaxTree();  // detached
  virtual ~SyntaxTree();

  SyntaxTree(const SyntaxTree&) = delete;
  SyntaxTree& operator=(const SyntaxTree&) = delete;

  // Inserts every line the header can show under `parent` (kTreeRoot for the
  // root level), values empty. `index` is printed before the header's name,
  // -1 for none.
  virtual void Build(TreeHandle parent, int index) = 0;

  bool IsAttached() const { return control_ != nullptr; }
  // The control the dumper writes into (null while detached); child dumpers
  // are attached to the same one.
  HeaderTreeTarget* Control() const { return control_; }
  void SetControl(HeaderTreeTarget* control) { control_ = control; }
  // SetControl, then Build.
  void Attach(HeaderTreeTarget* control, TreeHandle parent, int index);
  // Deletes every item of the dumper, last inserted first, and detaches it.
  void Clear();

  // Value setters: the text below and the present colour when `present`,
  // otherwise "na" in the absent colour. Items the dumper does not hold are
  // ignored.
  void SetInt(TreeHandle item, int value, bool present);                    // "%d"
  void SetIntPair(TreeHandle item, int value, int derived, bool present);   // "%d (%d)"
  void SetBool(TreeHandle item, int value, bool present);                   // "1 (true)" / "0 (false)"
  void SetValueName(TreeHandle item, int value, std::string_view name, bool present);  // "%d (name)"
  void SetString(TreeHandle item, std::string_view text, bool present);
  // Only the colour: for construct lines.
  void SetLineColour(TreeHandle item, bool present);

  // Inserting. When detached, AddItem inserts nothing and answers what `slot`
  // already holds; otherwise the new item is stored in `slot` and returned.
  TreeHandle AddItem(TreeHandle& slot, std::string_view text, TreeHandle parent, bool structural);
  TreeHandle AddChild(TreeHandle& slot, std::string_view name, TreeHandle parentItem, bool structural);
  // The header's first line, "name() {" after "[%02d]" when `index` is not -1;
  // kTreeRoot when detached, so that Build stops.
  TreeHandle OpenBlock(std::string_view name, TreeHandle parent, int index);
  // The "}" closing the block, as the open-block item's last child.
  TreeHandle CloseBlock();
  // A "}" as the last child of `parentItem`, in the present or absent colour.
  TreeHandle AddCloseBrace(TreeHandle& slot, TreeHandle parentItem, bool present);
  // Deletes one item of this dumper; anything else is ignored.
  void Remove(TreeHandle item);

  TreeHandle OpenBlockItem() const { return openBlock_; }
  TreeHandle ClosingItem() const { return closing_; }
  bool Holds(TreeHandle item) const { return positions_.count(item) != 0; }

 private:
  void SetValue(TreeHandle item, std::string_view text, bool present);
  void DeleteAll();

  TreeHandle openBlock_ = kTreeRoot;
  TreeHandle closing_ = kTreeRoot;
  HeaderTreeTarget* control_ = nullptr;
  std::list<TreeHandle> items_;  // insertion order
  std::unordered_map<TreeHandle, std::list<TreeHandle>::iterator> positions_;
};
