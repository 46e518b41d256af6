// A small scene file using most of the format: materials with a texture and colour
// tracks, a camera, a helper, a textured and coloured mesh with smoothing groups,
// position, rotation and morph tracks, an instance through *MESH_REF, and a light.
#pragma once

// The raw string keeps the tabs and the backslash in the bitmap path as written. Cam names its
// parent Root before Root appears. The second texture face names texture vertex 5 although there
// are two, and Twin has no mesh of its own but borrows Quad's. Quad turns by 9.42477796, or 3π,
// more than a full turn between its two rotation keys, and its second morph shape is the first one
// raised by 1 in z. At 160 ticks a frame, the keys at 800 and 1600 fall on frames 5 and 10.
inline const char* const kSampleScene = R"(*3DSMAX_ASCIIEXPORT	200
*SCENE {
	*SCENE_FIRSTFRAME 10
	*SCENE_LASTFRAME 110
	*SCENE_FRAMESPEED 25
	*SCENE_TICKSPERFRAME 160
}
*MATERIAL_LIST {
	*MATERIAL_COUNT 2
	*MATERIAL 0 {
		*MATERIAL_SHINE 0.3
		*MATERIAL_SHINESTRENGTH 0.3
		*MAP_DIFFUSE {
			*BITMAP "maps\brick.png"
		}
		*CONTROL_MAT_DIFFUSE {
			KEY 0 0.2 0.4 0.6
		}
	}
	*MATERIAL 1 {
		*MAP_DIFFUSE {
			*BITMAP "lost.missing"
		}
	}
}
*CAMERAOBJECT {
	*NODE_NAME "Cam"
	*NODE_PARENT "Root"
	*NODE_TM {
		*NODE_NAME "Cam"
		*TM_POS 0 -50 10
	}
	*CAMERA_SETTINGS {
		*CAMERA_NEAR 2
		*CAMERA_FAR 900
		*CAMERA_FOV 0.9
	}
	*TM_ANIMATION {
		*NODE_NAME "Cam"
		*CONTROL_FLOAT_TCB {
			*CONTROL_TCB_FLOAT_KEY 0 0.1 0 0 0 0 0
			*CONTROL_TCB_FLOAT_KEY 1600 0.7 0 0 0 0 0
		}
	}
}
*HELPEROBJECT {
	*NODE_NAME "Root"
	*HELPER_CLASS "PointHelper"
	*NODE_TM {
		*TM_POS 5 0 0
		*TM_SCALE 1 1 1
	}
}
*GEOMOBJECT {
	*NODE_NAME "Quad"
	*NODE_PARENT "Root"
	*NODE_TM {
		*TM_POS 0 0 1
		*TM_SCALE 1 1 1
	}
	*MESH {
		*MESH_NUMVERTEX 4
		*MESH_NUMFACES 2
		*MESH_VERTEX_LIST {
			*MESH_VERTEX 0 0 0 0
			*MESH_VERTEX 1 1 0 0
			*MESH_VERTEX 2 1 1 0
			*MESH_VERTEX 3 0 1 0
		}
		*MESH_FACE_LIST {
			*MESH_FACE 0: A: 0 B: 1 C: 2 SG: 1
			*MESH_FACE 1: A: 0 B: 2 C: 3 SG: 1
		}
		*MESH_NUMTVERTEX 2
		*MESH_TVERTLIST {
			*MESH_TVERT 0 0 0 0
			*MESH_TVERT 1 1 1 0
		}
		*MESH_NUMTVFACES 2
		*MESH_TFACELIST {
			*MESH_TFACE 0 0 1 1
			*MESH_TFACE 1 0 1 5
		}
		*MESH_NUMCVERTEX 1
		*MESH_CVERTLIST {
			*MESH_VERTCOL 0 1 0.5 0
		}
		*MESH_NUMCVFACES 2
		*MESH_CFACELIST {
			*MESH_CFACE 0 0 0 0
			*MESH_CFACE 1 0 0 0
		}
	}
	*MATERIAL_REF 0
	*WIREFRAME_COLOR 0.2 0.4 0.8
	*TM_ANIMATION {
		*CONTROL_POS_TCB {
			*CONTROL_TCB_POS_KEY 0 0 0 1 0 0 0 0 0
			*CONTROL_TCB_POS_KEY 800 0 4 1 0 0 0 0 0
			*CONTROL_TCB_POS_KEY 1600 4 4 1 0 0 0 0 0
		}
		*CONTROL_ROT_TCB {
			*CONTROL_TCB_ROT_KEY 0 0 0 1 0 0 0 0 0 0
			*CONTROL_TCB_ROT_KEY 1600 0 0 1 9.42477796 0 0 0 0 0
		}
	}
	*MORPH {
		*MORPH_NUMKEYS 2
		*MORPH_CONTROLER {
			k x y 0 0 0 0 0 0 0 0 1 0
			k x y 1600 0 0 0 0 0 0 0 0 1
		}
		*MORPH_VERTEX_LIST {
			*V 0 0 0 0
			*V 1 1 0 0
			*V 2 1 1 0
			*V 3 0 1 0
		}
		*MORPH_VERTEX_LIST {
			*V 0 0 0 1
			*V 1 1 0 1
			*V 2 1 1 1
			*V 3 0 1 1
		}
	}
}
*GEOMOBJECT {
	*NODE_NAME "billboard->Twin"
	*NODE_PARENT "Quad"
	*MESH_REF {
		*REF_TARGET "Quad"
	}
	*MATERIAL_REF 1
}
*LIGHTOBJECT {
	*NODE_NAME "Sun"
	*NODE_TM {
		*TM_POS 10 20 30
	}
	*LIGHT_SETTINGS {
		*LIGHT_COLOR 1 0.9 0.8
		*LIGHT_INTENS 1.5
	}
}
)";
