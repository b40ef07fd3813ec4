# A broadcaster's change of picture size inside one transport stream:
# MPEG-2 elementary streams of 720x576, 544x576 and 720x576 again (each
# opening with its sequence header and a closed group) joined and put into a
# TS with a stream copy, as users make such captures. FFmpeg's decoder
# drops the last picture of each size (the reference still held for
# reordering) when the size changes, so FILE.framemd5 is made from each part
# decoded alone: every picture the stream codes, in display order.

size_part() {
  $FF -f lavfi -i "testsrc2=size=$1x576:rate=25" -t 0.6 -pix_fmt yuv420p -c:v mpeg2video -g 12 -bf 2 -q:v 16 \
    $BX -f mpeg2video "$2"
}
size_part 720 size_change_a.m2v
size_part 544 size_change_b.m2v
cat size_change_a.m2v size_change_b.m2v size_change_a.m2v >size_change_all.m2v
$FF -fflags +genpts -i size_change_all.m2v -c copy $BX -f mpegts ts_mpeg2_size_change.ts
oracle_packets ts_mpeg2_size_change.ts
oracle_streams ts_mpeg2_size_change.ts
oracle_framemd5 size_change_a.m2v
oracle_framemd5 size_change_b.m2v
{
  grep '^#' size_change_a.m2v.framemd5
  for part in a b a; do grep -v '^#' size_change_$part.m2v.framemd5; done
} >ts_mpeg2_size_change.ts.framemd5
rm size_change_a.m2v size_change_b.m2v size_change_all.m2v size_change_a.m2v.framemd5 size_change_b.m2v.framemd5
