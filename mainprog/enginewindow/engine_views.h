#pragma once
// The codec views of the bare window: the program's own view where a kind
// has one, the picture alone for the others.

#include "mainprog/enginewindow/picture_only_view.h"
#include "mainprog/views/codec_view_factory.h"

class EngineViews : public CodecViewFactory {
 public:
  std::unique_ptr<CodecView> Create(int codecKind) override {
    std::unique_ptr<CodecView> view = own_.Create(codecKind);
    return view ? std::move(view) : std::make_unique<PictureOnlyView>();
  }

 private:
  PeliskCodecViewFactory own_;
};
