# The layers of src/, lowest first: the one table both the libraries and the include check are
# built from. Each entry names a layer's library, the folders of src/ it owns, and the layers it
# links directly. A file may include headers of its own layer and of every layer reachable below
# it through these links, nothing else, so a wrong include fails the build instead of quietly
# tying an engine to the window.
#
#   VESKER_LAYER_<name>_DIRS  folders of src/ (the first is the layer's own name)
#   VESKER_LAYER_<name>_DEPS  layers linked directly (one way: always lower in this list)
# The library of a layer is vesker_<name>; the command line's is vesker_cli_lib (its program
# is vesker-cli).
set(VESKER_LAYERS disk volume model fat ntfs scan tools recovery snapshot app cli gui)

set(VESKER_LAYER_disk_DIRS disk)
set(VESKER_LAYER_disk_DEPS)
set(VESKER_LAYER_volume_DIRS volume)
set(VESKER_LAYER_volume_DEPS disk)
set(VESKER_LAYER_model_DIRS model)
set(VESKER_LAYER_model_DEPS volume)
set(VESKER_LAYER_fat_DIRS fat)
set(VESKER_LAYER_fat_DEPS model)
set(VESKER_LAYER_ntfs_DIRS ntfs)
set(VESKER_LAYER_ntfs_DEPS model)
set(VESKER_LAYER_scan_DIRS scan)
set(VESKER_LAYER_scan_DEPS fat ntfs)
set(VESKER_LAYER_tools_DIRS tools)
set(VESKER_LAYER_tools_DEPS scan)
set(VESKER_LAYER_recovery_DIRS recovery)
set(VESKER_LAYER_recovery_DEPS tools)
# A snapshot stores and reloads the entry lists of a mount; it needs the engine session (tools)
# but never copies files out, so it sits beside recovery rather than above it.
set(VESKER_LAYER_snapshot_DIRS snapshot)
set(VESKER_LAYER_snapshot_DEPS tools)
# The wizard: its state, jobs and views, still without Qt.
set(VESKER_LAYER_app_DIRS app views)
set(VESKER_LAYER_app_DEPS recovery snapshot)
set(VESKER_LAYER_cli_DIRS cli)
set(VESKER_LAYER_cli_DEPS app)
set(VESKER_LAYER_cli_TARGET vesker_cli_lib)
set(VESKER_LAYER_gui_DIRS gui)
set(VESKER_LAYER_gui_DEPS app)

# The control numbers of the main dialog: only the wizard and the window may name them.
set(VESKER_CONTROL_HEADER app/control_ids.h)

# vesker_layer_closure(<layer> <out-var>): every layer below <layer> through its links.
function(vesker_layer_closure layer out)
  set(seen)
  set(todo ${VESKER_LAYER_${layer}_DEPS})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST seen)
      list(APPEND seen ${next})
      list(APPEND todo ${VESKER_LAYER_${next}_DEPS})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# vesker_layer_target(<layer> <out-var>): the name of the layer's library.
function(vesker_layer_target layer out)
  if(VESKER_LAYER_${layer}_TARGET)
    set(${out} ${VESKER_LAYER_${layer}_TARGET} PARENT_SCOPE)
  else()
    set(${out} vesker_${layer} PARENT_SCOPE)
  endif()
endfunction()
