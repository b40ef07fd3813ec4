# The MPEG-2 macroblock walker's streams beyond the base set: the second
# coefficient table with the non-linear quantiser scale and the alternate
# scan, and MPEG-1 at the finest quantiser, whose large levels take the
# 16-bit escape.
SMALL="-f lavfi -i testsrc2=size=176x144:rate=25"
$FF $SMALL -t 0.6 -pix_fmt yuv420p -c:v mpeg2video -g 12 -bf 2 -b:v 300k -qmax 28 -intra_vlc 1 -non_linear_quant 1 \
  -alternate_scan 1 $BX -f mpeg2video ves_mpeg2_table_one.m2v
$FF $SMALL -t 0.5 -pix_fmt yuv420p -c:v mpeg1video -g 12 -bf 2 -qscale:v 1 $BX -f mpeg1video ves_mpeg1_escapes.m1v
for f in ves_mpeg2_table_one.m2v ves_mpeg1_escapes.m1v; do
  oracle_packets $f; oracle_streams $f; oracle_frames $f
done
