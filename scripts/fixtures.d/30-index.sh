# The picture indexer's MPEG-2 fixtures beyond the base set (which has the
# open-GOP and interlaced streams). 25 pictures/s, 4:2:0.

# Closed GOPs: scene-change detection off, as closed GOPs require; with two B
# pictures a GOP of 12 becomes 10 pictures (IBBPBBPBBP).
$FF $V -t 2 -pix_fmt yuv420p -c:v mpeg2video -g 12 -bf 2 -sc_threshold 1000000000 $BX -flags +cgop+bitexact \
  -f mpeg2video ves_mpeg2_closed_gop.m2v
oracle_packets ves_mpeg2_closed_gop.m2v
oracle_streams ves_mpeg2_closed_gop.m2v
oracle_frames ves_mpeg2_closed_gop.m2v
oracle_trace ves_mpeg2_closed_gop.m2v
