# The picture indexer's program-stream fixtures beyond the base set.

video_oracles() { oracle_packets "$1"; oracle_streams "$1"; oracle_frames "$1"; }

# H.264 in a program stream: the vob muxer gives it stream id 0xE2, and
# video PES packets that hold more than one picture.
$FF -f lavfi -i testsrc2=size=176x144:rate=25 $A -t 2 -pix_fmt yuv420p -c:v libx264 -g 12 -bf 2 -c:a mp2 $BX \
  -f vob ps_h264.vob
# AC-3 (sub-stream 0x80) and LPCM (0xA0) in private stream 1 of one DVD
# program stream, with navigation packs (private stream 2).
$FF $V $A -t 2 -map 0:v -map 1:a -map 1:a -pix_fmt yuv420p -c:v mpeg2video -g 12 -bf 2 -c:a:0 ac3 \
  -c:a:1 pcm_s16be $BX -f dvd ps_ac3_lpcm.vob
for f in ps_h264.vob ps_ac3_lpcm.vob; do video_oracles $f; done
