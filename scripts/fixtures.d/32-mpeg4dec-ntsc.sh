# Interlaced B-VOPs at NTSC and film rates, where a frame lasts 1001 ticks
# of the VOL's clock (30000 or 24000 a second): field direct macroblocks
# whose co-located macroblock was field predicted count their distances in
# frames, not ticks. 720x480 from a 59.94 (or 47.95) fields-a-second source
# woven into frames with global motion, so the fields differ: top field
# first with one B-VOP, bottom field first with the alternate vertical scan
# and two, quarter-sample vectors with two, and 23.976 frames a second.
#
# m4d_b_slices.m4v: an encoder on four threads cuts every picture into four
# slices of rows and writes a video packet header at each, also where every
# macroblock of the slice is copied without bits in a B-VOP (their
# co-located macroblocks were not coded): such packets are headers alone,
# several in a row before the next coded macroblock.

P420="-pix_fmt yuv420p"
NTSC="-f lavfi -i testsrc2=size=720x480:rate=60000/1001,scroll=h=0.01:v=0.006,tinterlace=mode=interleave_top"
FILM="-f lavfi -i testsrc2=size=720x480:rate=48000/1001,scroll=h=0.01:v=0.006,tinterlace=mode=interleave_top"
B="-b_strategy 0 -g 12 -qscale:v 8"

$FF $NTSC -frames:v 8 $P420 -c:v mpeg4 -bf 1 $B -flags +ildct+ilme -top 1 $BX -f m4v m4d_ntsc_tff.m4v
$FF $NTSC -frames:v 8 $P420 -c:v mpeg4 -bf 2 $B -flags +ildct+ilme -top 0 -alternate_scan 1 $BX \
  -f m4v m4d_ntsc_bff_altscan.m4v
$FF $NTSC -frames:v 8 $P420 -c:v mpeg4 -bf 2 $B -flags +ildct+ilme+qpel -top 1 $BX -f m4v m4d_ntsc_qpel_bf2.m4v
$FF $FILM -frames:v 8 $P420 -c:v mpeg4 -bf 2 $B -flags +ildct+ilme -top 1 $BX -f m4v m4d_film_tff.m4v
$FF -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v 9 $P420 -c:v mpeg4 -bf 2 -g 30 -qscale:v 4 \
  $BX -threads 4 -f m4v m4d_b_slices.m4v
for f in m4d_ntsc_tff.m4v m4d_ntsc_bff_altscan.m4v m4d_ntsc_qpel_bf2.m4v m4d_film_tff.m4v m4d_b_slices.m4v; do
  oracle_streams $f
  oracle_pict $f
  oracle_framemd5 $f yuv420p
done

# The same kind of stream in MP4 and in AVI (tagged XVID), for the graphs:
# 29.97 top field first with two B-VOPs.
$FF $NTSC -frames:v 8 $P420 -c:v mpeg4 -bf 2 $B -flags +ildct+ilme -top 1 $BX -f mp4 m4d_ntsc_bf2.mp4
$FF $NTSC -frames:v 8 $P420 -c:v mpeg4 -vtag XVID -bf 2 $B -flags +ildct+ilme -top 1 $BX -f avi m4d_ntsc_bf2.avi
for f in m4d_ntsc_bf2.mp4 m4d_ntsc_bf2.avi; do
  oracle_streams $f
  oracle_frames $f
  oracle_framemd5 $f yuv420p
done
