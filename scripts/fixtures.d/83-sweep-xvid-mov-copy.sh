# Timing sweep rows (sweep/, see 80-timing-sweep.sh) for libxvid AVIs copied
# into MOV with -c copy: the MOV muxer keeps the AVI's 'XVID' as the sample
# entry, with the stream's headers in a 'glbl' box instead of 'esds', and
# no composition offsets.
#
#   xvidb1_drop2.avi         libxvid with one B-VOP, -vtag XVID, the
#                            source's second picture dropped: every B-VOP is
#                            packed behind its reference, an empty chunk in
#                            each dropped and each packed slot
#   xvidb1_drop2.remux.mov   that AVI copied (ffprobe: codec_tag_string
#                            XVID, 23 pictures)
#   xvid_cfr.remux.mov       the sweep's xvid_cfr.avi (2 B-VOPs, packed)
#                            copied (ffprobe: codec_tag_string XVID)
#
# Source, size and oracles as in the sweep: QCIF testsrc2 scrolled at 25
# pictures/s; FILE.default.framemd5, FILE.pictures.csv, FILE.packets.csv
# (FILE.avipackets.csv for the AVI), FILE.streams.csv.
mkdir -p sweep
cd sweep

S="testsrc2=s=176x144:r=25,scroll=h=0.013:v=0.007"
$FF -f lavfi -i "$S,select='not(eq(n\,1))'" -t 1 -fps_mode passthrough -pix_fmt yuv420p -c:v libxvid -bf 1 \
  -q:v 20 -g 12 -vtag XVID $BX -f avi xvidb1_drop2.avi
$FF -i xvidb1_drop2.avi -c copy $BX xvidb1_drop2.remux.mov
$FF -i xvid_cfr.avi -c copy $BX xvid_cfr.remux.mov

for f in xvidb1_drop2.avi xvidb1_drop2.remux.mov xvid_cfr.remux.mov; do
  oracle_sweep "$f"
done
