# MP4 and QuickTime files as ordinary makers leave them, for the MP4
# demultiplexer (mp4demux/, runs in testdata/):
#   cut_later_i.mp4        H.264 -bf 2, GOP 25, cut 0.6 s in by its edit ('-ss' on a stream copy): the
#                          I picture at 0 is only decoded, the 10 pictures shown first come before the
#                          next I picture and are decoded from it
#   cut_later_i_mpeg4.mp4  the same with MPEG-4 Visual
#   h263.mov               H.263 in QuickTime: sample entry 'h263'
#   h263_upper.mov         the same with sample entry 'H263'
#   zero_sample.3gp        H.263, 30 pictures; sample 10's 'stts' delta is 0, so samples 10 and 11
#                          share a time
#   zero_samples.mp4       MPEG-4 Visual -bf 2, 40 pictures; samples 3 and 20 have delta 0
#   huge_empty_edit.mp4    MPEG-4 Visual, 2 pictures; a version-1 edit list whose empty edit of
#                          2^63-1 comes before the edit with media
#   huge_deltas.mp4        MPEG-4 Visual, 216 pictures, time scale 1, every 'stts' delta 0xFFFFFFFF:
#                          the times run past what 100 ns units hold
#   cut_before_movie.mp4   a movie-last file cut inside its media data: no movie box
# (recipe 30 makes fragmented.mp4, H.264 + AAC in movie fragments.)
# Oracles: packets, streams, frames and framemd5 for the playable ones.
cd mp4demux
SRC="-f lavfi -i testsrc2=size=160x120:rate=25"
TONE="-f lavfi -i sine=frequency=1000:sample_rate=48000"
P420="-pix_fmt yuv420p"

$FF $SRC $TONE -t 3 $P420 -c:v libx264 -bf 2 -g 25 -x264-params scenecut=0 -c:a aac $BX cut_base.tmp.mp4
$FF -ss 0.6 -i cut_base.tmp.mp4 -c copy $BX cut_later_i.mp4
$FF $SRC $TONE -t 3 $P420 -c:v mpeg4 -bf 2 -g 25 -q:v 4 -c:a aac $BX cut_base.tmp.mp4
$FF -ss 0.6 -i cut_base.tmp.mp4 -c copy $BX cut_later_i_mpeg4.mp4
rm cut_base.tmp.mp4

QCIF="-f lavfi -i testsrc2=size=176x144:rate=15"
$FF $QCIF -t 1 $P420 -c:v h263 -g 15 -q:v 5 $BX -f mov h263.mov
cp h263.mov h263_upper.mov
box_edit h263_upper.mov moov/trak/mdia/minf/stbl/stsd 'substr($_, 12, 4) = "H263"'

$FF $QCIF -t 2 $P420 -c:v h263 -g 15 -q:v 5 $BX zero_sample.3gp
zero_deltas zero_sample.3gp 10
$FF $SRC -frames:v 40 $P420 -c:v mpeg4 -bf 2 -g 12 -q:v 4 $BX zero_samples.mp4
zero_deltas zero_samples.mp4 3,20

TINY="-f lavfi -i testsrc2=size=32x32:rate=25"
$FF $TINY -frames:v 2 $P420 -c:v mpeg4 -q:v 4 $BX huge_empty_edit.mp4
box_edit huge_empty_edit.mp4 moov/trak/edts/elst '
  $_ = pack("NN", 1 << 24, 2) . pack("Q>q>nn", ~0 >> 1, -1, 1, 0) . pack("Q>q>nn", 80, 0, 1, 0);'
$FF $TINY -frames:v 216 $P420 -c:v mpeg4 -q:v 4 -use_editlist 0 $BX huge_deltas.mp4
box_edit huge_deltas.mp4 moov/trak/mdia/mdhd 'substr($_, 12, 4) = pack "N", 1'
box_edit huge_deltas.mp4 moov/trak/mdia/minf/stbl/stts '$_ = pack "N*", 0, 1, 216, 0xFFFFFFFF'

$FF $SRC $TONE -t 1 $P420 -c:v libx264 -g 12 -c:a aac $BX cut_whole.tmp.mp4
head -c $(($(stat -c %s cut_whole.tmp.mp4) * 6 / 10)) cut_whole.tmp.mp4 >cut_before_movie.mp4
rm cut_whole.tmp.mp4

for f in cut_later_i.mp4 cut_later_i_mpeg4.mp4 h263.mov h263_upper.mov zero_sample.3gp zero_samples.mp4; do
  oracle_packets "$f"
  oracle_streams "$f"
  oracle_frames "$f"
  oracle_framemd5 "$f"
done
