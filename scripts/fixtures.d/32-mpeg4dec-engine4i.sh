# Interlaced pictures for the engine's picture decoding: real interlaced
# content (a 50 fps source woven into 25 frames of two fields each, with
# global motion so the fields differ) coded with field DCT and field motion
# by FFmpeg's encoder, top field first and bottom field first, with the
# alternate vertical scan, with B-VOPs, and with quarter-sample vectors
# (without and with B-VOPs, the latter bottom field first).
# Each gets the engine's picture oracles (FILE.framemd5, FILE.pict.txt,
# FILE.mbinfo.txt: field-predicted macroblocks show as "-=").
#
# m4d_ilace_nvop.m4v is the first stream with a not-coded P-VOP header
# spliced in after its second VOP: libavcodec shows nothing for it, so its
# pictures are the first stream's, and the VOPs after it must still decode
# as interlaced ones.

P420="-pix_fmt yuv420p"
ILACE="-f lavfi -i testsrc2=size=352x288:rate=50,scroll=h=0.005:v=0.003,tinterlace=mode=interleave_top"
FIELDS="-flags +ildct+ilme"

picture_oracles() {
  oracle_streams "$1"
  oracle_pict "$1"
  oracle_framemd5 "$1" yuv420p
  oracle_mbinfo "$1"
}

$FF $ILACE -frames:v 6 $P420 -c:v mpeg4 -bf 0 -g 12 -qscale:v 8 $FIELDS -top 1 $BX -f m4v m4d_ilace_top1.m4v
$FF $ILACE -frames:v 6 $P420 -c:v mpeg4 -bf 0 -g 12 -qscale:v 8 $FIELDS -top 0 $BX -f m4v m4d_ilace_top0.m4v
$FF $ILACE -frames:v 6 $P420 -c:v mpeg4 -bf 0 -g 12 -qscale:v 8 $FIELDS -top 1 -alternate_scan 1 $BX \
  -f m4v m4d_ilace_altscan.m4v
$FF $ILACE -frames:v 8 $P420 -c:v mpeg4 -bf 2 -b_strategy 0 -g 12 -qscale:v 8 $FIELDS -top 1 $BX \
  -f m4v m4d_ilace_bf2.m4v
$FF $ILACE -frames:v 6 $P420 -c:v mpeg4 -bf 0 -g 12 -qscale:v 8 -flags +ildct+ilme+qpel -top 1 $BX \
  -f m4v m4d_ilace_qpel.m4v
$FF $ILACE -frames:v 8 $P420 -c:v mpeg4 -bf 2 -b_strategy 0 -g 12 -qscale:v 8 -flags +ildct+ilme+qpel -top 0 $BX \
  -f m4v m4d_ilace_qpel_bf2.m4v
for f in m4d_ilace_top1.m4v m4d_ilace_top0.m4v m4d_ilace_altscan.m4v m4d_ilace_bf2.m4v m4d_ilace_qpel.m4v \
         m4d_ilace_qpel_bf2.m4v; do
  picture_oracles $f
done

# A not-coded P-VOP (time increment 1 of 5 bits, like the VOP before it)
# in front of the third VOP header.
third=$(LC_ALL=C grep -obUaP '\x00\x00\x01\xb6' m4d_ilace_top1.m4v | sed -n 3p | cut -d: -f1)
{
  head -c "$third" m4d_ilace_top1.m4v
  printf '\x00\x00\x01\xb6\x50\xcf'
  tail -c +$((third + 1)) m4d_ilace_top1.m4v
} >m4d_ilace_nvop.m4v
oracle_streams m4d_ilace_nvop.m4v
oracle_pict m4d_ilace_nvop.m4v
oracle_framemd5 m4d_ilace_nvop.m4v yuv420p
