#include "mainprog/shell/maindlg/open_dialog.h"

OpenDialogRequest OpenMediaDialog() {
  OpenDialogRequest dialog;
  dialog.title = "Open...";
  dialog.defaultSuffix = "mpg";
  // The first filter is the one shown: every kind the graph opens (program,
  // system, transport and PVA multiplexes, the elementary streams, the ISO
  // media files MP4, MOV and 3GP, AVI) and the index files.
  dialog.filter =
      "Media Files (*.mpg *.mpeg *.m1v *.m2v *.mpv *.m2p *.vob *.dat *.ts *.m2t *.m2ts *.mts *.trt *.pva *.h264 "
      "*.264 *.26l *.m4v *.263 *.h263 *.vc1 *.mp4 *.mov *.qt *.3gp *.3g2 *.avi *.vlmix);;"
      "MPEG transport stream Files (*.m2t *.trt *.ts);;DVD Video Objects (*.vob);;Mpeg PS (*.m2p);;"
      "DVD or VCD MPEG (*.dat);;Index files (*.vlmix);;All Files (*)";
  return dialog;
}
