# H.264 streams the base set (10-streams.sh) does not cover, with their
# oracles. Runs in testdata/ after 10-streams.sh, whose transport streams it
# reads; list a new file in testdata/README.md.

video_oracles() { oracle_packets "$1"; oracle_streams "$1"; oracle_frames "$1"; }

GOP="-g 12 -bf 2"

# The video of the CBR transport stream as a bare elementary stream: the same
# bytes as its PES payloads, with access unit delimiters, buffering-period and
# picture-timing SEI and 4 slices per picture. trace_headers cannot read the
# transport stream's own file order, so this is how its headers are checked.
$FF -i ts_h264_slices_hrd.ts -map 0:v -c copy $BX -f h264 es_h264_hrd.264
# High 4:4:4 Predictive (profile_idc 244), what libx264 makes of an RGB
# source such as testsrc2 (FFmpeg hands it yuv444p). Custom 4x4 and 8x8
# matrices put all twelve scaling lists into the picture parameter sets.
$FF $V -t 2 -pix_fmt yuv444p -c:v libx264 $GOP \
  -x264-params "cqm4=$(seq -s, 6 21):cqm8=$(seq -s, 8 71)" $BX -f h264 es_h264_444.264
# CAVLC with seq_parameter_set_id and pic_parameter_set_id 3.
$FF $V -t 2 -pix_fmt yuv420p -c:v libx264 $GOP -x264-params cabac=0:sps-id=3 $BX -f h264 es_h264_cavlc_id3.264
for f in es_h264_hrd.264 es_h264_444.264 es_h264_cavlc_id3.264; do
  video_oracles $f
  oracle_trace $f
done
# Interlaced open GOPs with pic_struct and a NAL HRD: every picture carries
# picture timing with pic_struct 3 or 4 (two clock_timestamp_flag lines
# each), the random-access pictures a buffering period and a recovery point,
# the first one x264's version text as unregistered user data.
$FF $V -t 2 -pix_fmt yuv420p -c:v libx264 $GOP -flags +ildct \
  -x264-params open-gop=1:keyint=12:interlaced=1:tff=1:pic-struct=1:nal-hrd=vbr:vbv-maxrate=1500:vbv-bufsize=1500 \
  $BX -f h264 es_h264_sei.264
video_oracles es_h264_sei.264
oracle_trace es_h264_sei.264
# 1080-line pictures for the H.264 view: 1920x1080 coded as 1920x1088 with
# frame_crop_bottom_offset 4 (4:2:0) and 8 (4:2:2, whose crop unit is one
# line), 5 pictures (I P B B P) of 4 slices each, 8160 macroblocks a picture.
for fmt in 420 422; do
  f=es_h264_1080.264
  [ $fmt = 422 ] && f=es_h264_422_1080.264
  $FF -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 5 -pix_fmt yuv${fmt}p -c:v libx264 -g 12 -bf 2 \
    -crf 23 -x264-params slices=4 $BX -f h264 $f
  video_oracles $f
  oracle_trace $f
done
